// Prints the colour the engine gives each pixel of the default 256 x 256
// "True Colors" Mandelbrot picture, as ImageMagick writes it: srgb(r,g,b).
#include <cstdio>
#include <cstdlib>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"

int main(int argc, char** argv) {
    veltrin::EngineState s{};
    veltrin::BuildRampPalette(s);
    veltrin::ResetMandelbrotView(s);
    for (int i = 1; i + 1 < argc; i += 2) {
        const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
        std::uint32_t c = 0;
        if (x > 0 && y > 0) {
            const double px = s.xMin + x * (s.xMax - s.xMin) / 255, py = s.yMin + y * (s.yMax - s.yMin) / 255;
            c = veltrin::PixelColor(s, veltrin::ColorMode::TrueColors, veltrin::MandelbrotCount(px, py, 2048), 2048);
        }
        std::printf("srgb(%u,%u,%u)\n", c & 0xffu, (c >> 8) & 0xffu, (c >> 16) & 0xffu);
    }
    return 0;
}

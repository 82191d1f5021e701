// Prints the colour the engine gives each pixel of the default 256 x 256
// "True Colors" Mandelbrot picture, as ImageMagick writes it: srgb(r,g,b).
#include <cstdio>
#include <cstdlib>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/ReferencePicture.h"

int main(int argc, char** argv) {
    veltrin::EngineState s{};
    veltrin::BuildRampPalette(s);
    veltrin::ResetMandelbrotView(s);
    s.resWidth = s.resHeight = 256;
    s.maxIter = 2048;
    const veltrin::PackedPicture p =
        veltrin::ReferencePicture(s, veltrin::FractalKind::MandelbrotSet, veltrin::ColorMode::TrueColors);
    for (int i = 1; i + 1 < argc; i += 2) {
        const int x = std::atoi(argv[i]), y = std::atoi(argv[i + 1]);
        const std::uint32_t c = x >= 0 && y >= 0 && x < 256 && y < 256 ? p.At(x, y) : 0;
        std::printf("srgb(%u,%u,%u)\n", c & 0xffu, (c >> 8) & 0xffu, (c >> 16) & 0xffu);
    }
    return 0;
}

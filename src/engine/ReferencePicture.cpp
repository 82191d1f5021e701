#include "engine/ReferencePicture.h"

#include "engine/Kernels.h"

namespace veltrin {

std::int16_t ReferenceCount(const EngineState& s, FractalKind kind, double px, double py) {
    return kind == FractalKind::MandelbrotSet ? MandelbrotCount(px, py, s.maxIter)
                                              : JuliaCount(s.juliaCx, s.juliaCy, px, py, s.maxIter);
}

PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode, std::uint64_t* iterations) {
    const int w = s.resWidth > 0 ? s.resWidth : 0, h = s.resHeight > 0 ? s.resHeight : 0;
    PackedPicture img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    for (int row = 1; row < h; ++row) {
        const double py = s.yMin + row * (s.yMax - s.yMin) / (s.resHeight - 1);
        for (int col = 1; col < w; ++col) {
            const double px = s.xMin + col * (s.xMax - s.xMin) / (s.resWidth - 1);
            const std::int16_t n = ReferenceCount(s, kind, px, py);
            if (iterations) *iterations += static_cast<std::uint64_t>(n > 0 ? n : 0);
            img.pixels[static_cast<std::size_t>(row) * w + col] = PixelColor(s, mode, n, s.maxIter);
        }
    }
    return img;
}

}  // namespace veltrin

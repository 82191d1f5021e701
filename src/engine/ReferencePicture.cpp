#include "engine/ReferencePicture.h"

#include "engine/Kernels.h"

namespace veltrin {

std::int16_t ReferenceCount(const EngineState& s, FractalKind kind, double px, double py) {
    return kind == FractalKind::MandelbrotSet ? MandelbrotCount(px, py, s.maxIter)
                                              : JuliaCount(s.juliaCx, s.juliaCy, px, py, s.maxIter);
}

PackedPicture ReferencePicture(const ReferenceView& v, const EngineState& palettes, ColorMode mode,
                               std::uint64_t* iterations) {
    const int w = v.width > 0 ? v.width : 0, h = v.height > 0 ? v.height : 0;
    PackedPicture img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    const int first = v.edges ? 0 : 1;
    for (int row = first; row < h; ++row) {
        const double py = v.yMin + row * (v.yMax - v.yMin) / (v.height - 1);
        for (int col = first; col < w; ++col) {
            const double px = v.xMin + col * (v.xMax - v.xMin) / (v.width - 1);
            const std::int16_t n = v.kind == FractalKind::MandelbrotSet ? MandelbrotCount(px, py, v.limit)
                                                                        : JuliaCount(v.cx, v.cy, px, py, v.limit);
            if (iterations) *iterations += static_cast<std::uint64_t>(n > 0 ? n : 0);
            img.pixels[static_cast<std::size_t>(row) * w + col] = PixelColor(palettes, mode, n, v.limit);
        }
    }
    return img;
}

PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode, std::uint64_t* iterations) {
    const ReferenceView v{kind, s.xMin, s.xMax, s.yMin, s.yMax, s.resWidth, s.resHeight, s.maxIter,
                          s.juliaCx, s.juliaCy, false};
    return ReferencePicture(v, s, mode, iterations);
}

}  // namespace veltrin

#include "engine/ReferencePicture.h"

#include "engine/Kernels.h"
#include "engine/Mapping.h"

namespace veltrin {

std::uint32_t ReferenceColor(const Palettes& palettes, FractalKind kind, ColorMode mode, double px, double py,
                             std::int16_t limit, double cx, double cy, std::int16_t* count) {
    const bool julia = kind == FractalKind::JuliaSet;
    std::int16_t n = 0;
    double magnitude = 0;
    if (NeedsMagnitudes(mode)) {
        n = julia ? JuliaOrbit(cx, cy, px, py, limit, magnitude) : MandelbrotOrbit(px, py, limit, magnitude);
    } else {
        n = julia ? JuliaCount(cx, cy, px, py, limit) : MandelbrotCount(px, py, limit);
    }
    if (count) *count = n;
    return PixelColor(palettes, mode, n, magnitude, limit);
}

PackedPicture ReferencePicture(const ReferenceView& v, const Palettes& palettes, ColorMode mode,
                               std::uint64_t* iterations) {
    const int w = v.width > 0 ? v.width : 0, h = v.height > 0 ? v.height : 0;
    PackedPicture img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    const int first = v.edges ? 0 : 1;
    for (int row = first; row < h; ++row) {
        const double py = PixelToPlane(v.yMin, v.yMax, row, v.height);
        for (int col = first; col < w; ++col) {
            const double px = PixelToPlane(v.xMin, v.xMax, col, v.width);
            std::int16_t n = 0;
            img.pixels[static_cast<std::size_t>(row) * w + col] =
                ReferenceColor(palettes, v.kind, mode, px, py, static_cast<std::int16_t>(v.limit), v.cx, v.cy, &n);
            if (iterations) *iterations += static_cast<std::uint64_t>(n > 0 ? n : 0);
        }
    }
    return img;
}

PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode, std::uint64_t* iterations) {
    const ReferenceView v{View::Of(s, kind), s.resWidth, s.resHeight, false};
    return ReferencePicture(v, Palettes::Of(s), mode, iterations);
}

}  // namespace veltrin

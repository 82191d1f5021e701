/*
 * Colours points one at a time with scalar orbit loops, on the calling thread and without a host
 * or events. The overload taking an engine state turns it into a view and palettes for the other
 * overload, which maps each pixel to the plane and gets its colour and count from ReferenceColor.
 */
#include "engine/ReferencePicture.h"

#include <limits>

#include "engine/Kernels.h"
#include "engine/Mapping.h"

namespace veltrin {

std::uint32_t ReferenceColor(const Palettes& palettes, FractalKind kind, ColorMode mode, double px, double py,
                             std::int32_t limit, double cx, double cy, std::int32_t* count, const SmoothStyle& density) {
    const bool julia = kind == FractalKind::JuliaSet;
    std::int32_t n = 0;
    double magnitude = 0;
    // A limit of 32767 still takes the 16-bit loops and 32768 the wide ones, so the narrowing cast
    // below never cuts a large limit.
    if (limit > std::numeric_limits<std::int16_t>::max()) {
        if (NeedsMagnitudes(mode)) {
            n = julia ? JuliaOrbit32(cx, cy, px, py, limit, magnitude) : MandelbrotOrbit32(px, py, limit, magnitude);
        } else {
            n = julia ? JuliaCount32(cx, cy, px, py, limit) : MandelbrotCount32(px, py, limit);
        }
    } else {
        // The 16-bit definitions themselves wherever they can count.
        const auto l16 = static_cast<std::int16_t>(limit);
        if (NeedsMagnitudes(mode)) {
            n = julia ? JuliaOrbit(cx, cy, px, py, l16, magnitude) : MandelbrotOrbit(px, py, l16, magnitude);
        } else {
            n = julia ? JuliaCount(cx, cy, px, py, l16) : MandelbrotCount(px, py, l16);
        }
    }
    if (count) *count = n;
    return PixelColor(palettes, mode, n, magnitude, limit, density);
}

PackedPicture ReferencePicture(const ReferenceView& v, const Palettes& palettes, ColorMode mode,
                               std::uint64_t* iterations) {
    // A negative size becomes 0 before the cast to size_t, which would otherwise ask for a huge
    // buffer.
    const int w = v.width > 0 ? v.width : 0, h = v.height > 0 ? v.height : 0;
    PackedPicture img{w, h, std::vector<std::uint32_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h))};
    // Without edges, row 0 and column 0 keep the zeros the vector was filled with.
    const int first = v.edges ? 0 : 1;
    for (int row = first; row < h; ++row) {
        // With 101 rows from -1 to 1, row 50 gives -1 + 50 * 2 / 100 = 0.
        const double py = PixelToPlane(v.yMin, v.yMax, row, v.height);
        for (int col = first; col < w; ++col) {
            const double px = PixelToPlane(v.xMin, v.xMax, col, v.width);
            std::int32_t n = 0;
            img.pixels[static_cast<std::size_t>(row) * w + col] =
                ReferenceColor(palettes, v.kind, mode, px, py, v.limit, v.cx, v.cy, &n, v.density);
            // Adds to the caller's total without clearing it first, so the caller sets the
            // starting value.
            if (iterations) *iterations += static_cast<std::uint64_t>(n > 0 ? n : 0);
        }
    }
    return img;
}

PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode, std::uint64_t* iterations,
                               const SmoothStyle& density) {
    const ReferenceView v{View::Of(s, kind), s.resWidth, s.resHeight, false, density};
    return ReferencePicture(v, Palettes::Of(s), mode, iterations);
}

}  // namespace veltrin

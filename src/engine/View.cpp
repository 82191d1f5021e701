/*
 * Carries a view between the engine state, a value that can be compared, and the row kernels. A
 * view taken from the state is compared bit for bit to tell whether computed rows still fit it,
 * and turned into kernel parameters one row at a time.
 */
#include "engine/View.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "engine/Mapping.h"

namespace veltrin {

// Unlike ==, this tells 0.0 from -0.0 and matches a NaN with the same bits.
bool SameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

View View::Of(const EngineState& s, FractalKind kind) {
    View v;
    v.kind = kind;
    v.xMin = s.xMin;
    v.xMax = s.xMax;
    v.yMin = s.yMin;
    v.yMax = s.yMax;
    const bool julia = kind == FractalKind::JuliaSet;
    // Zeroed for other kinds, so a leftover Julia constant cannot make SameAs fail.
    v.cx = julia ? s.juliaCx : 0;
    v.cy = julia ? s.juliaCy : 0;
    v.limit = s.maxIter;
    return v;
}

void View::ApplyTo(EngineState& s) const {
    s.xMin = xMin;
    s.xMax = xMax;
    s.yMin = yMin;
    s.yMax = yMax;
    if (kind == FractalKind::JuliaSet) {
        s.juliaCx = cx;
        s.juliaCy = cy;
    }
    using Limits = std::numeric_limits<std::int16_t>;
    // A limit of 100000 is stored as 32767; a bare cast would wrap to -31072.
    s.maxIter = static_cast<std::int16_t>(std::clamp<std::int32_t>(limit, Limits::min(), Limits::max()));
}

bool View::SameAs(const View& o) const {
    return kind == o.kind && SameBits(xMin, o.xMin) && SameBits(xMax, o.xMax) && SameBits(yMin, o.yMin) &&
           SameBits(yMax, o.yMax) && SameBits(cx, o.cx) && SameBits(cy, o.cy) && limit == o.limit &&
           location == o.location;
}

// Limit and constant stay. With cx = -0.5 the Julia window spans x from -1 to 2.
void ResetView(View& v) {
    if (v.kind == FractalKind::JuliaSet) {
        // The kernel adds the constant to the point: the set is centred on
        // minus it.
        v.xMin = -1.5 - v.cx;
        v.xMax = 1.5 - v.cx;
        v.yMin = -1.5 - v.cy;
        v.yMax = 1.5 - v.cy;
    } else {
        const View start;
        v.xMin = start.xMin;
        v.xMax = start.xMax;
        v.yMin = start.yMin;
        v.yMax = start.yMax;
    }
}

// stop and colShift keep their defaults; a caller that may cancel sets stop afterwards.
RowParams RowOf(const View& v, int width, int height, int row) {
    RowParams rp;
    rp.julia = v.kind == FractalKind::JuliaSet;
    rp.xMin = v.xMin;
    rp.xMax = v.xMax;
    rp.planeY = PixelToPlane(v.yMin, v.yMax, row, height);
    rp.resWidth = width;
    rp.limit = static_cast<decltype(rp.limit)>(v.limit);
    rp.cx = rp.julia ? v.cx : 0;
    rp.cy = rp.julia ? v.cy : 0;
    return rp;
}

}  // namespace veltrin

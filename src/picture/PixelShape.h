#pragma once

#include <cstdint>

namespace veltrin::picture {

// The shape of a picture's pixels is the plane's width per pixel over its
// height per pixel, (xMax - xMin)/(W - 1) over (yMax - yMin)/(H - 1), as the
// rows and columns are mapped. A view chosen for another size keeps a pixel
// shape by being widened along one axis around its centre, never cut, so
// nothing of what was asked for is lost. V is anything with the four bounds.

namespace detail {
template <typename Bound>
void Widen(Bound& lo, Bound& hi, double factor) {
    const double centre = lo / 2 + hi / 2;  // halves first: no overflow
    const double half = (hi / 2 - lo / 2) * factor;
    lo = centre - half;
    hi = centre + half;
}
}  // namespace detail

// Keeps the pixel shape the view has at fromW x fromH at toW x toH. The
// shapes are equal exactly when (toH - 1)(fromW - 1) = (toW - 1)(fromH - 1);
// then the view is left as it is, to the bit.
template <typename V>
void KeepPixelShape(V& v, int fromW, int fromH, int toW, int toH) {
    const std::int64_t across = std::int64_t{toW - 1} * (fromH - 1);  // grows with the x spacing needed
    const std::int64_t down = std::int64_t{toH - 1} * (fromW - 1);
    if (across == down || fromW < 2 || fromH < 2 || toW < 2 || toH < 2) return;
    if (across > down)
        detail::Widen(v.xMin, v.xMax, static_cast<double>(across) / static_cast<double>(down));
    else
        detail::Widen(v.yMin, v.yMax, static_cast<double>(down) / static_cast<double>(across));
}

// Widens the view so that a w x h picture of it has square pixels.
template <typename V>
void SquarePixels(V& v, int w, int h) {
    if (w < 2 || h < 2) return;
    const double dx = (v.xMax / 2 - v.xMin / 2) / (w - 1);  // half spacings: no overflow
    const double dy = (v.yMax / 2 - v.yMin / 2) / (h - 1);
    if (dx == dy || !(dx > 0) || !(dy > 0)) return;
    if (dx < dy)
        detail::Widen(v.xMin, v.xMax, dy / dx);
    else
        detail::Widen(v.yMin, v.yMax, dx / dy);
}

}  // namespace veltrin::picture

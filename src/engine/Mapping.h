#pragma once

#include <cmath>
#include <utility>

// How the picture and the pointer map to the plane, each written once. The
// expressions are the render loop's and the zoom's own, operation for
// operation, so every caller gets the same doubles.
namespace veltrin {

// Pixel i of n along an axis from lo to hi: pixel 0 sits on lo, pixel n - 1 on hi.
inline double PixelToPlane(double lo, double hi, int i, int n) { return lo + i * (hi - lo) / (n - 1); }

// A pointer at `at` over a surface side of `size` pixels, as the drag zoom
// maps it.
inline double PointerToPlane(double lo, double hi, double at, double size) { return lo + at * (hi - lo) / size; }

// The point of the pixel a pointer at `at` is over (pixel i spans i .. i + 1)
// on a side of n pixels: where the picture shows that pixel.
inline double PointedPixelToPlane(double lo, double hi, double at, int n) {
    return PixelToPlane(lo, hi, static_cast<int>(std::floor(at)), n);
}

// The axis a zoom makes when released at `at`: `factor` times narrower,
// centred on the point under the pointer.
inline std::pair<double, double> ZoomedAxis(double lo, double hi, double at, double size, double factor) {
    const double d = hi - lo;
    const double c = PointerToPlane(lo, hi, at, size);
    return {c - d / factor / 2, c + d / factor / 2};
}

}  // namespace veltrin

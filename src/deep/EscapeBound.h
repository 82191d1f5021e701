#pragma once

namespace veltrin {

// Where an orbit escapes: x^2 + y^2 (the Mandelbrot set) or |x| + |y| (a
// Julia set) reaches this. The kernels, the reference orbits and the deep
// counts all test against it.
inline constexpr double kEscapeBound = 100000.0;

}  // namespace veltrin

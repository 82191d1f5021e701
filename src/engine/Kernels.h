#pragma once

#include <atomic>
#include <cstdint>

namespace veltrin {

// Escape-time counts of z <- z^2 + c, capped at limit (0 when limit <= 0).
// These are the reference definitions: every faster path must return the
// same count for every point, bit for bit.

// z starts at 0, c is the point; escapes when x^2 + y^2 (from the previous
// pass) reaches 100000.
std::int16_t MandelbrotCount(double px, double py, std::int16_t limit);

// z starts at the point plus c; escapes when |x| + |y| reaches 100000.
std::int16_t JuliaCount(double cx, double cy, double px, double py, std::int16_t limit);

constexpr double kEscapeBound = 100000.0;

// The same loops, also giving x^2 + y^2 of z where the loop stopped (for an
// escaped orbit, the z that failed the escape test). The reference for the
// row kernels' magnitudes, bit for bit.
std::int16_t MandelbrotOrbit(double px, double py, std::int16_t limit, double& magnitude);
std::int16_t JuliaOrbit(double cx, double cy, double px, double py, std::int16_t limit, double& magnitude);

// The same loops with 32-bit counts, for limits above what 16 bits hold (up
// to 2,147,483,647); below that they give the counts of the loops above.
std::int32_t MandelbrotCount32(double px, double py, std::int32_t limit);
std::int32_t JuliaCount32(double cx, double cy, double px, double py, std::int32_t limit);
std::int32_t MandelbrotOrbit32(double px, double py, std::int32_t limit, double& magnitude);
std::int32_t JuliaOrbit32(double cx, double cy, double px, double py, std::int32_t limit, double& magnitude);
// The orbit forms with the derivative of the final z by the pixel's point p
// as (re, im) in deriv[0 .. 1]: dz/dc for the Mandelbrot set, dz/dz0 for a
// Julia set (z0 = p + c). The counts and magnitudes are the orbit forms'.
// With stop, they look at it every 65536 iterations and end once it is set,
// the results then unspecified.
std::int32_t MandelbrotDerivative32(double px, double py, std::int32_t limit, double& magnitude, double* deriv,
                                    const std::atomic<bool>* stop = nullptr);
std::int32_t JuliaDerivative32(double cx, double cy, double px, double py, std::int32_t limit, double& magnitude,
                               double* deriv, const std::atomic<bool>* stop = nullptr);

}  // namespace veltrin

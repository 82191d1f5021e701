#pragma once

// A table step applied to a derivative held in doubles: d <- A d + B h (A d
// alone for a Julia set), with A and B carrying the extended exponent.

#include <bit>
#include <cstdint>

#include "deep/BlaTable.h"
#include "deep/FloatExp.h"

namespace veltrin::deep {

// With the extended exponent throughout: A and B alone may pass the
// doubles' range where d and h do not.
inline void StepDerivativeExtended(const BlaStep& b, double h, bool julia, double& x, double& y) {
    double nx, ny;
    ToDouble(Mul(b.A(), FromDouble(x, y)), nx, ny);
    if (!julia) {
        double bx, by;
        ToDouble(Mul(b.B(), FromDouble(h, 0)), bx, by);
        nx += bx;
        ny += by;
    }
    x = nx;
    y = ny;
}

namespace derivative_step {

// The binary exponent of a normal double; -1023 for 0 and subnormals, 1024
// for infinities and NaN.
inline int Binade(double v) { return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ff) - 1023; }

// The product (ax + i ay)(px + i py) 2^ae as StepDerivativeExtended's
// FromDouble, Mul and ToDouble give it, or false where their roundings could
// differ. Those take (px, py) to the mantissas (X, Y) = (px, py) 2^-k, k the
// larger part's exponent, form Mul's re and im from them, scale these to
// the larger in [1, 2) and back by 2^(ae + k + j): powers of two, exact
// wherever every value met is normal (or a subnormal scaled up). Here re
// and im are scaled once, by 2^(ae + k), after the same checks.
inline bool Product(double ax, double ay, double px, double py, std::int64_t ae, double& rx, double& ry) {
    if (ax == 0 && ay == 0) return false;
    const int k = std::max(Binade(px), Binade(py));
    if (k < -1022 || k > 1023) return false;  // 0, a subnormal or not finite: Normalize's other ways
    const double down = Pow2(-k);
    const double X = px * down, Y = py * down;
    // Mul's own expressions, in its order.
    const double re = ax * X - ay * Y, im = ax * Y + ay * X;
    const int br = Binade(re), bi = Binade(im), m = std::max(br, bi);
    if (m < -1022 || m > 1023) return false;
    const std::int64_t s = ae + k;
    if (s < -1022 || s > 1023 || m + s > 1023) return false;
    // Each part 0, or exact both scaled to the larger's binade and to 2^s.
    auto exact = [&](double c, int b) { return c == 0 || (b >= m - 1022 && b + s >= -1022); };
    if (!exact(re, br) || !exact(im, bi)) return false;
    const double up = Pow2(s);
    rx = re * up;
    ry = im * up;
    return true;
}

}  // namespace derivative_step

// StepDerivativeExtended's result, bit for bit, in doubles wherever that
// gives the same roundings (nearly every step): a step then costs a few
// multiplications instead of three normalisations.
inline bool StepDerivativeInDoubles(const BlaStep& b, double h, bool julia, double& x, double& y) {
    double nx, ny;
    if (!derivative_step::Product(b.ax, b.ay, x, y, b.ae, nx, ny)) return false;
    if (!julia) {
        double bx, by;
        if (!derivative_step::Product(b.bx, b.by, h, 0.0, b.be, bx, by)) return false;
        nx += bx;
        ny += by;
    }
    x = nx;
    y = ny;
    return true;
}

inline void StepDerivative(const BlaStep& b, double h, bool julia, double& x, double& y) {
    if (!StepDerivativeInDoubles(b, h, julia, x, y)) StepDerivativeExtended(b, h, julia, x, y);
}

}  // namespace veltrin::deep

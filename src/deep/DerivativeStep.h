#pragma once

// A table step applied to a derivative held in doubles: d <- A d + B h (A d
// alone for a Julia set), with A and B carrying the extended exponent.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "deep/BlaTable.h"
#include "deep/FloatExp.h"

namespace veltrin::deep {

namespace derivative_step {

// The binary exponent of a normal double; -1023 for 0 and subnormals, 1024
// for infinities and NaN.
inline int Binade(double v) { return static_cast<int>((std::bit_cast<std::uint64_t>(v) >> 52) & 0x7ff) - 1023; }

}  // namespace derivative_step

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

// d <- A d + B h in plain doubles where every product stays well inside the
// doubles' range (nearly every step): a few multiplications instead of
// three normalisations. Within a few roundings of StepDerivativeExtended;
// elsewhere false, with d left as it was.
inline bool StepDerivativeInDoubles(const BlaStep& b, double h, bool julia, double& x, double& y) {
    // The larger parts' products lie in [2^-1000, 2^1000] (a complex
    // product's modulus is its factors'), so what a smaller part loses to
    // underflow is far below a term's last bit.
    auto inRange = [](double u, double v, double lo, double hi) {
        const double m = std::max(std::fabs(u), std::fabs(v));
        return m >= lo && m <= hi;
    };
    constexpr std::int32_t kScale = 1000;
    if (b.ae < -kScale || b.ae > kScale || !inRange(b.ax, b.ay, 0x1p-60, 0x1p60) ||
        !inRange(x, y, 0x1p-940, 0x1p940)) {
        return false;
    }
    const double sa = Pow2(b.ae);
    double nx = (b.ax * x - b.ay * y) * sa, ny = (b.ax * y + b.ay * x) * sa;
    if (!julia) {
        if (b.be < -kScale || b.be > kScale || !inRange(b.bx, b.by, 0x1p-60, 0x1p60) ||
            !inRange(h, 0, 0x1p-940, 0x1p940)) {
            return false;
        }
        const double sb = Pow2(b.be);
        nx += b.bx * h * sb;
        ny += b.by * h * sb;
    }
    // A term scaled below the normal range loses at most 2^-1074, far below
    // a result above 2^-1000; infinities and NaN fail here too.
    const double m = std::max(std::fabs(nx), std::fabs(ny));
    if (!(m < 0x1p1000 && m > 0x1p-1000)) return false;
    x = nx;
    y = ny;
    return true;
}

inline void StepDerivative(const BlaStep& b, double h, bool julia, double& x, double& y) {
    if (!StepDerivativeInDoubles(b, h, julia, x, y)) StepDerivativeExtended(b, h, julia, x, y);
}

}  // namespace veltrin::deep

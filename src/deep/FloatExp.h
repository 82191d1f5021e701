#pragma once

// Complex numbers with an extended exponent: (x + i y) 2^e with doubles x, y
// and a 64-bit e, for differences far below the smallest double. The larger
// part is kept in [1, 2), so products and sums never leave the normal range.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

namespace veltrin::deep {

inline constexpr std::int64_t kZeroExp = std::numeric_limits<std::int64_t>::min() / 4;

// 2^k as a double: exact for normal and subnormal results, 0 below them.
inline double Pow2(std::int64_t k) {
    if (k >= -1022 && k <= 1023) return std::bit_cast<double>(static_cast<std::uint64_t>(k + 1023) << 52);
    if (k > 1023) return std::numeric_limits<double>::infinity();
    if (k < -1074) return 0;
    return std::ldexp(1.0, static_cast<int>(k));
}

struct CE {
    double x = 0, y = 0;
    std::int64_t e = kZeroExp;
};

inline CE Normalize(double x, double y, std::int64_t e) {
    const double a = std::max(std::fabs(x), std::fabs(y));
    if (a == 0 || e == kZeroExp) return {};
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(a);
    const int biased = static_cast<int>(bits >> 52);
    if (biased == 0 || biased == 0x7ff) {  // subnormal (or not finite): the slow way
        if (!std::isfinite(a)) return {x, y, e};
        int k = 0;
        std::frexp(a, &k);
        return {std::ldexp(x, 1 - k), std::ldexp(y, 1 - k), e + k - 1};
    }
    const int k = biased - 1023;
    // 2^-k is a normal double for k up to 1022; for the top binade it is the
    // subnormal 2^-1023, still exact, and the product lands in [1, 2).
    const double scale =
        k < 1023 ? std::bit_cast<double>(static_cast<std::uint64_t>(1023 - k) << 52) : 0x1p-1023;
    return {x * scale, y * scale, e + k};
}

inline CE FromDouble(double x, double y) { return Normalize(x, y, 0); }
inline bool IsZero(const CE& a) { return a.e == kZeroExp; }

inline void ToDouble(const CE& a, double& x, double& y) {
    if (a.e < -1100) {
        x = y = 0;
        return;
    }
    if (a.e > -1000 && a.e < 1000) {
        const double s = Pow2(a.e);
        x = a.x * s;
        y = a.y * s;
        return;
    }
    x = std::ldexp(a.x, static_cast<int>(std::clamp<std::int64_t>(a.e, -2000, 2000)));
    y = std::ldexp(a.y, static_cast<int>(std::clamp<std::int64_t>(a.e, -2000, 2000)));
}

inline CE Mul(const CE& a, const CE& b) {
    if (IsZero(a) || IsZero(b)) return {};
    return Normalize(a.x * b.x - a.y * b.y, a.x * b.y + a.y * b.x, a.e + b.e);
}

inline CE Sqr(const CE& a) {
    if (IsZero(a)) return {};
    return Normalize(a.x * a.x - a.y * a.y, 2 * a.x * a.y, 2 * a.e);
}

inline CE Add(const CE& a, const CE& b) {
    if (IsZero(b)) return a;
    if (IsZero(a)) return b;
    if (a.e >= b.e) {
        const std::int64_t d = b.e - a.e;
        if (d < -1100) return a;
        const double f = Pow2(d);
        return Normalize(a.x + b.x * f, a.y + b.y * f, a.e);
    }
    const std::int64_t d = a.e - b.e;
    if (d < -1100) return b;
    const double f = Pow2(d);
    return Normalize(b.x + a.x * f, b.y + a.y * f, b.e);
}

inline CE Scale2(const CE& a) { return IsZero(a) ? a : CE{a.x, a.y, a.e + 1}; }

// log2 |a|, -infinity for zero.
inline double Log2Abs(const CE& a) {
    if (IsZero(a)) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(a.e) + 0.5 * std::log2(a.x * a.x + a.y * a.y);
}

// A positive real 2^l held as a normalized mantissa and exponent, for
// comparisons with |z| (0 when l is -infinity).
struct Radius {
    double m = 0;  // in [1, 2), 0: nothing is inside
    std::int64_t e = kZeroExp;
    double d = 0;  // the same as a double (0 when below the normal range)
};

inline Radius RadiusOfLog2(double l) {
    if (!(l > -1e15)) return {};
    const double f = std::floor(l);
    Radius r;
    r.m = std::exp2(l - f);
    r.e = static_cast<std::int64_t>(f);
    if (r.m >= 2) {
        r.m /= 2;
        ++r.e;
    }
    r.d = r.e > -1000 && r.e < 1000 ? r.m * Pow2(r.e) : (r.e >= 1000 ? std::numeric_limits<double>::infinity() : 0);
    return r;
}

// Whether |a| < r, conservatively (it may say no for an |a| just below r):
// |a| <= sqrt(2) max(|x|, |y|).
inline bool Inside(const CE& a, const Radius& r) {
    if (r.m == 0) return false;
    if (IsZero(a)) return true;
    if (a.e + 2 <= r.e) return true;
    if (a.e >= r.e + 1) return false;
    const double m = std::max(std::fabs(a.x), std::fabs(a.y)) * 1.4142135623730951;
    return m * Pow2(a.e - r.e) < r.m;
}

// Whether |a| < |b|.
inline bool Smaller(const CE& a, const CE& b) {
    if (IsZero(b)) return false;
    if (IsZero(a)) return true;
    if (a.e + 2 <= b.e) return true;
    if (a.e >= b.e + 2) return false;
    const double f = Pow2(a.e - b.e);
    const double ax = a.x * f, ay = a.y * f;
    return ax * ax + ay * ay < b.x * b.x + b.y * b.y;
}

}  // namespace veltrin::deep

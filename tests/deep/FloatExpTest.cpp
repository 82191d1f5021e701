// The extended-exponent type on its own, at the edges of the double range
// where its fast paths change: the top binade, the smallest normals, the
// subnormals, and sums and comparisons across exponent gaps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

#include "deep/DerivativeStep.h"
#include "deep/FloatExp.h"

namespace veltrin::deep {
namespace {

// x 2^e held exactly as the type holds it: the larger part in [1, 2).
void ExpectNormal(const CE& c, double x, double y, std::int64_t e, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_FALSE(IsZero(c));
    EXPECT_EQ(c.x, x);
    EXPECT_EQ(c.y, y);
    EXPECT_EQ(c.e, e);
    const double big = std::max(std::fabs(c.x), std::fabs(c.y));
    EXPECT_GE(big, 1.0);
    EXPECT_LT(big, 2.0);
}

TEST(FloatExp, EveryFiniteDoubleNormalizesExactlyAndComesBack) {
    const double maxSub = std::nextafter(DBL_MIN, 0.0);
    struct Case {
        const char* what;
        double in;
        double x;  // expected mantissa
        std::int64_t e;
    };
    const Case cases[] = {
        {"1", 1.0, 1.0, 0},
        {"2^1023", 0x1p1023, 1.0, 1023},
        {"-1.5 2^1023", -0x1.8p1023, -1.5, 1023},
        {"the largest double", DBL_MAX, 0x1.fffffffffffffp0, 1023},
        {"2^1022", 0x1p1022, 1.0, 1022},
        {"2^-1022, the smallest normal", DBL_MIN, 1.0, -1022},
        {"-2^-1022", -DBL_MIN, -1.0, -1022},
        {"the largest subnormal", maxSub, 0x1.ffffffffffffep0, -1023},
        {"2^-1023", 0x1p-1023, 1.0, -1023},
        {"3 2^-1074", 3 * std::numeric_limits<double>::denorm_min(), 1.5, -1073},
        {"2^-1074, the smallest subnormal", std::numeric_limits<double>::denorm_min(), 1.0, -1074},
    };
    for (const Case& c : cases) {
        const CE v = FromDouble(c.in, 0);
        ExpectNormal(v, c.x, 0, c.e, c.what);
        EXPECT_NEAR(Log2Abs(v), std::log2(std::fabs(c.in)), 1e-9) << c.what;
        double bx = 1, by = 1;
        ToDouble(v, bx, by);
        EXPECT_EQ(bx, c.in) << c.what;
        EXPECT_EQ(by, 0.0) << c.what;
        // The other part scales with the larger, and either may be the larger
        // (where a quarter of it is still exact).
        if (std::fabs(c.in) >= 0x1p-1020) ExpectNormal(FromDouble(c.in / 4, c.in), c.x / 4, c.x, c.e, c.what);
    }
    EXPECT_TRUE(IsZero(FromDouble(0, 0)));
    EXPECT_TRUE(IsZero(FromDouble(-0.0, 0)));
    EXPECT_EQ(Log2Abs(FromDouble(0, 0)), -std::numeric_limits<double>::infinity());
}

TEST(FloatExp, SumsAcrossExponentGaps) {
    const CE a = Normalize(1.5, 0, 10);  // 1.5 2^10
    struct Case {
        const char* what;
        CE b;
        double x, y;
        std::int64_t e;
    };
    const Case cases[] = {
        {"gap 0", Normalize(1.25, 0, 10), 1.375, 0, 11},
        {"gap 0, cancelling to 2^8", Normalize(-1.25, 0, 10), 1.0, 0, 8},
        {"gap +1", Normalize(1.0, 0, 9), 1.0, 0, 11},
        {"gap -1", Normalize(1.0, 0, 11), 1.75, 0, 11},
        {"gap -1, the smaller part imaginary", Normalize(0, 1.0, 11), 0.75, 1.0, 11},
        {"gap +1100: b is below a's last bit", Normalize(1.75, 1.75, 10 - 1100), 1.5, 0, 10},
        {"gap -1100: a is below b's last bit", Normalize(-1.25, 1.0, 10 + 1100), -1.25, 1.0, 1110},
        {"gap +1101", Normalize(1.75, 0, 10 - 1101), 1.5, 0, 10},
    };
    for (const Case& c : cases) {
        ExpectNormal(Add(a, c.b), c.x, c.y, c.e, c.what);
        ExpectNormal(Add(c.b, a), c.x, c.y, c.e, c.what);  // either order
    }
    // Exact cancellation is a true zero, with any exponent.
    for (const std::int64_t e : {std::int64_t{0}, std::int64_t{1023}, std::int64_t{-5000}}) {
        const CE v = Normalize(1.5, -0.25, e);
        EXPECT_TRUE(IsZero(Add(v, Normalize(-1.5, 0.25, e)))) << e;
        ExpectNormal(Add(v, CE{}), 1.5, -0.25, e, "v plus zero");
        ExpectNormal(Add(CE{}, v), 1.5, -0.25, e, "zero plus v");
    }
    // A sum that reaches the top binade of the mantissa moves the exponent,
    // however large it already is.
    ExpectNormal(Add(Normalize(1.5, 0, 5000), Normalize(1.5, 0, 5000)), 1.5, 0, 5001, "carry at 2^5000");
}

TEST(FloatExp, ComparisonsAtTheirEdges) {
    const double below2 = std::nextafter(2.0, 0.0);
    struct Case {
        const char* what;
        CE a, b;
        bool smaller;  // |a| < |b|
    };
    const Case cases[] = {
        {"equal", Normalize(1.5, 0, 7), Normalize(1.5, 0, 7), false},
        {"equal, parts swapped", Normalize(0, -1.5, 7), Normalize(1.5, 0, 7), false},
        {"one ulp below", Normalize(std::nextafter(1.5, 0.0), 0, 7), Normalize(1.5, 0, 7), true},
        {"one ulp above", Normalize(std::nextafter(1.5, 2.0), 0, 7), Normalize(1.5, 0, 7), false},
        {"gap -1: 1.99.. 2^6 against 2^7", Normalize(below2, 0, 6), Normalize(1.0, 0, 7), true},
        {"gap +1: 2^7 against 1.99.. 2^6", Normalize(1.0, 0, 7), Normalize(below2, 0, 6), false},
        {"gap -2: the largest |a| against the smallest |b|", Normalize(below2, below2, 5), Normalize(1.0, 0, 7), true},
        {"gap +2", Normalize(1.0, 0, 7), Normalize(below2, below2, 5), false},
        {"gap -1100", Normalize(1.0, 0, -1100), Normalize(1.0, 0, 0), true},
        {"zero against anything", CE{}, Normalize(1.0, 0, -5000), true},
        {"anything against zero", Normalize(1.0, 0, -5000), CE{}, false},
        {"zero against zero", CE{}, CE{}, false},
    };
    for (const Case& c : cases) EXPECT_EQ(Smaller(c.a, c.b), c.smaller) << c.what;

    // Inside may say no just below the radius, never yes at or above it.
    const Radius r = RadiusOfLog2(-3000);
    EXPECT_EQ(r.m, 1.0);
    EXPECT_EQ(r.e, -3000);
    EXPECT_EQ(r.d, 0.0);  // below the doubles
    struct Edge {
        const char* what;
        CE a;
        bool inside;
    };
    const Edge edges[] = {
        {"at the radius", Normalize(1.0, 0, -3000), false},
        {"one ulp below, refused (the test is conservative)", Normalize(below2, 0, -3001), false},
        {"one binade above", Normalize(1.0, 0, -2999), false},
        {"the diagonal at 0.71 r", Normalize(1.0, 1.0, -3001), true},
        {"half the radius", Normalize(1.0, 0, -3001), true},
        {"two binades below, the largest mantissas", Normalize(below2, below2, -3002), true},
        {"zero", CE{}, true},
    };
    for (const Edge& e : edges) EXPECT_EQ(Inside(e.a, r), e.inside) << e.what;
    EXPECT_FALSE(Inside(CE{}, RadiusOfLog2(-std::numeric_limits<double>::infinity()))) << "an empty radius";
}

// A table step on a derivative in doubles gives the extended exponent's
// bits wherever it takes its short way, and takes it on ordinary values:
// random steps and derivatives over the whole range, and the edges where
// the short way must step aside (zeros of either sign, parts far apart,
// subnormals, infinities, NaN, A or B beyond the doubles).
TEST(FloatExp, DerivativeStepsInDoublesHaveTheExtendedBits) {
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    auto step = [](double ax, double ay, std::int32_t ae, double bx, double by, std::int32_t be) {
        BlaStep s;
        s.ax = ax;
        s.ay = ay;
        s.ae = ae;
        s.bx = bx;
        s.by = by;
        s.be = be;
        return s;
    };
    int shortWays = 0, checked = 0;
    auto check = [&](const BlaStep& s, double h, bool julia, double x, double y) {
        double ex = x, ey = y, fx = x, fy = y;
        StepDerivativeExtended(s, h, julia, ex, ey);
        const bool fast = StepDerivativeInDoubles(s, h, julia, fx, fy);
        ++checked;
        if (!fast) {
            ASSERT_TRUE(same(fx, x) && same(fy, y)) << "a refused step leaves d as it was";
            return;
        }
        ++shortWays;
        ASSERT_TRUE(same(fx, ex) && same(fy, ey))
            << std::hexfloat << "A " << s.ax << ", " << s.ay << " 2^" << s.ae << " B " << s.bx << ", " << s.by << " 2^"
            << s.be << " h " << h << " d " << x << ", " << y << ": " << fx << ", " << fy << " against " << ex << ", "
            << ey;
    };
    std::mt19937_64 rng(25);
    std::uniform_real_distribution<double> mant(1, 2), unit(-1, 1);
    std::uniform_int_distribution<int> sign(0, 1), small(-60, 60), wide(-1100, 1100), gap(0, 170);
    auto part = [&](int top) {
        // Mostly a mantissa near the top, sometimes far below it or 0.
        const int r = static_cast<int>(rng() % 8);
        if (r == 0) return sign(rng) ? 0.0 : -0.0;
        const double m = (sign(rng) ? 1 : -1) * mant(rng);
        return std::ldexp(m, top - (r == 1 ? gap(rng) : small(rng) % 3));
    };
    for (int i = 0; i < 200000; ++i) {
        const int ta = static_cast<int>(rng() % 3), td = i % 4 == 0 ? wide(rng) : small(rng) * 10;
        double ax = part(ta), ay = part(ta), bx = part(ta), by = part(ta);
        if (sign(rng)) ax = (sign(rng) ? 1 : -1) * mant(rng);  // the larger part of a table's A in [1, 2)
        const std::int32_t ae = i % 3 == 0 ? wide(rng) : small(rng) * 8, be = i % 3 == 1 ? wide(rng) : small(rng) * 8;
        const double h = std::ldexp(mant(rng), i % 5 == 0 ? wide(rng) % 1022 : small(rng) * 10);
        check(step(ax, ay, ae, bx, by, be), h, i % 7 == 0, part(td), part(td));
    }
    EXPECT_GT(shortWays, checked / 4);  // a quarter of the draws lie far out of range
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    const double sub = std::nextafter(DBL_MIN, 0.0);
    const BlaStep usual = step(1.25, -0.5, 3, -1.5, 0.75, -40);
    struct Edge {
        BlaStep s;
        double h, x, y;
    };
    const Edge edges[] = {
        {usual, 0x1p-600, 1.5, 0.0},     {usual, 0x1p-600, -0.0, 1.5},  {usual, 0x1p-600, 0.0, 0.0},
        {usual, 0x1p-600, 1.0, 0x1p-160}, {usual, 0x1p-600, 1.0, sub},   {usual, 0x1p-600, sub, sub},
        {usual, 0x1p-600, inf, 1.0},     {usual, 0x1p-600, nan, 1.0},   {usual, nan, 1.0, 1.0},
        {usual, 0x1p-1000, 1.0, 1.0},    {usual, 0x1p-600, 0x1p-790, 0x1p-799},
        {step(0, 0, 3, 1, 0, 0), 1.0, 1.0, 1.0},           {step(1, 0, 3, 0, 0, 0), 1.0, 1.0, 1.0},
        {step(1, -0.0, 3, 1, -0.0, 0), 1.0, 1.0, 1.0},     {step(-1, 0.0, 3, -1, 0.0, 0), 1.0, -1.0, 0.0},
        {step(1.5, 0x1p-200, 3, 1, 0, 0), 1.0, 1.0, 1.0},  {step(1, 0, 2000, 1, 0, 0), 1.0, 0x1p-1000, 1.0},
        {step(1, 0, -1400, 1, 0, 1400), 0x1p-900, 0x1p900, 0.0}, {step(1, 1, 499, 1, 1, 0), 1.0, 1.0, 1.0},
        {step(1, 1, 501, 1, 1, 0), 1.0, 1.0, 1.0},         {step(1, 1, -501, 1, 1, 0), 1.0, 1.0, 1.0},
    };
    for (const Edge& e : edges) {
        check(e.s, e.h, false, e.x, e.y);
        check(e.s, e.h, true, e.x, e.y);
    }
    // The step itself, the short way: d <- A d + B h.
    double x = 1, y = 0;
    EXPECT_TRUE(StepDerivativeInDoubles(step(1.5, 0.5, 1, 1, 0, 2), 0.25, false, x, y));
    EXPECT_EQ(x, 4.0);  // (1.5 + 0.5 i) 2 + 1 (2^2) 0.25
    EXPECT_EQ(y, 1.0);
}

}  // namespace
}  // namespace veltrin::deep

// The extended-exponent type on its own, at the edges of the double range
// where its fast paths change: the top binade, the smallest normals, the
// subnormals, and sums and comparisons across exponent gaps.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <limits>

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

}  // namespace
}  // namespace veltrin::deep

// Smooth Colors' transfers and densities, the automatic density and depth,
// the distance estimate and its shading.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <vector>

#include "engine/AutoStyle.h"
#include "engine/Coloring.h"
#include "engine/Distance.h"
#include "engine/Kernels.h"

namespace veltrin {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

RampPalette Ramp() {
    RampPalette r{};
    BuildRampPalette(r);
    return r;
}

// |z| = exp(2^k) makes log2(ln |z|) = k, so mu = n + 1 - k.
double MagnitudeFor(double k) { return std::exp(2 * std::exp2(k)); }

TEST(ColouringStyle, LogTransferAndRealDensities) {
    const RampPalette ramp = Ramp();
    struct Case {
        const char* what;
        std::int32_t n;
        double k;  // mu = n + 1 - k
        SmoothStyle style;
        double t;  // the ramp position expected
    };
    const double mu = 1000000;  // n = mu - 1 + k below
    const Case cases[] = {
        {"linear at density 1 is mu mod 2048", 999999, 0, SmoothStyle(1), std::fmod(mu, 2048)},
        {"log at density 1", 999999, 0, SmoothStyle(1, Transfer::Log), 64 * std::log1p(mu)},
        {"log at a density below one", 999999, 0, SmoothStyle(0.25, Transfer::Log), 16 * std::log1p(mu)},
        {"the least density", 999999, 0, SmoothStyle(1.0 / 4096), mu / 4096},
        {"a fraction of a density wraps", 99, 0.5, SmoothStyle(20.5), std::fmod(20.5 * 99.5, 2048)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The colour is the ramp between entries floor(t) and floor(t) + 1.
        const int i = static_cast<int>(c.t);
        const double f = c.t - i;
        const PalEntry a = ramp[static_cast<std::size_t>(i)], b = ramp[static_cast<std::size_t>(i + 1) % 2048];
        auto mix = [f](int lo, int hi) { return static_cast<std::uint32_t>(lo + f * (hi - lo) + 0.5); };
        EXPECT_EQ(SmoothColor(ramp, c.n, MagnitudeFor(c.k), 1 << 30, c.style),
                  PackRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)));
        EXPECT_EQ(RampColor(ramp, TransferValue(c.style.transfer, SmoothValue(c.n, MagnitudeFor(c.k))), c.style),
                  SmoothColor(ramp, c.n, MagnitudeFor(c.k), 1 << 30, c.style));
    }
    // A doubling of a high count moves about 44 entries at density 1.
    const double step = TransferValue(Transfer::Log, 2e6) - TransferValue(Transfer::Log, 1e6);
    EXPECT_NEAR(step, 64 * std::log(2.0), 1e-3);
    EXPECT_EQ(RampColor(ramp, kNaN, SmoothStyle(3)), 0u);  // inside
}

TEST(ColouringStyle, DensityBounds) {
    for (double d : {1.0 / 4096, 0.001, 1.0, 2.5, 4096.0}) EXPECT_TRUE(DensityInRange(d)) << d;
    for (double d : {0.0, -1.0, 1.0 / 4097, 4096.5, kNaN, std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(DensityInRange(d)) << d;
}

TEST(ColouringStyle, HistogramQuantilesToAFractionOfAnOctave) {
    Log2Histogram h;
    EXPECT_EQ(h.Quantile(0.5), 0);
    for (int i = 1; i <= 999; ++i) h.Add(i);  // median 500
    h.Add(kNaN);                              // skipped
    EXPECT_EQ(h.Count(), 999);
    EXPECT_NEAR(std::log2(h.Quantile(0.5)), std::log2(500.0), 1.0 / 64);
    EXPECT_NEAR(std::log2(h.Quantile(0.05)), std::log2(50.0), 1.0 / 64);
    // Merging is adding: the same numbers split over two give the same answer.
    Log2Histogram a, b;
    for (int i = 1; i <= 999; ++i) (i % 3 ? a : b).Add(i);
    a.Merge(b);
    EXPECT_EQ(a.Quantile(0.5), h.Quantile(0.5));
    Log2Histogram zeros;
    zeros.Add(0);
    zeros.Add(-0.0);
    EXPECT_EQ(zeros.Quantile(0.5), 0);
}

TEST(ColouringStyle, AutoDensityIsOneOverTheMedianStepOfAdjacentEscapedPixels) {
    // Two rows: t0 rising by 0.01 along each row, 0.01 apart between them;
    // a pixel inside (NaN) makes no pair.
    std::vector<double> above(16), row(16);
    for (int i = 0; i < 16; ++i) {
        above[static_cast<std::size_t>(i)] = 0.01 * i;
        row[static_cast<std::size_t>(i)] = 0.01 * i + 0.01;
    }
    row[5] = kNaN;
    Log2Histogram steps;
    AddAdjacentSteps(steps, above.data(), nullptr, 16);
    AddAdjacentSteps(steps, row.data(), above.data(), 16);
    EXPECT_EQ(steps.Count(), 15 + 13 + 15);
    EXPECT_NEAR(std::log2(AutoDensity(steps)), std::log2(100.0), 1.0 / 64);

    struct Case {
        const char* what;
        std::vector<double> t0;
        double want;
    };
    const Case cases[] = {
        {"no pairs: the default", {1, kNaN, 2}, kDefaultDensity},
        {"flat: the greatest", {3, 3, 3}, kMaxDensity},
        {"huge steps: the least", {0, 1e6, 2e6}, kMinDensity},
    };
    for (const Case& c : cases) {
        Log2Histogram h;
        AddAdjacentSteps(h, c.t0.data(), nullptr, static_cast<int>(c.t0.size()));
        EXPECT_EQ(AutoDensity(h), c.want) << c.what;
    }
}

TEST(ColouringStyle, AutoDepthIsMinusTheLog2OfTheFifthPercentile) {
    Log2Histogram h;
    // 2^0 .. 2^-9.9: rank 4 of 100 from the least is 2^-9.5.
    for (int i = 0; i < 100; ++i) h.Add(std::exp2(-0.1 * i));
    EXPECT_NEAR(AutoDepth(h), 9.5, 1.0 / 32);
    Log2Histogram shallow, deep, none, zero;
    for (int i = 0; i < 100; ++i) shallow.Add(1);
    for (int i = 0; i < 100; ++i) deep.Add(std::exp2(-70.0 - i));
    zero.Add(0);
    EXPECT_EQ(AutoDepth(shallow), kMinDepth);
    EXPECT_EQ(AutoDepth(deep), kMaxDepth);
    EXPECT_EQ(AutoDepth(none), kMinDepth);
    EXPECT_EQ(AutoDepth(zero), kMaxDepth);
}

TEST(ColouringStyle, SrgbRoundTripsEveryByte) {
    for (int v = 0; v < 256; ++v) EXPECT_EQ(LinearToSrgb(SrgbToLinear(static_cast<std::uint8_t>(v))), v);
    EXPECT_EQ(LinearToSrgb(-1), 0);
    EXPECT_EQ(LinearToSrgb(2), 255);
    EXPECT_EQ(LinearToSrgb(kNaN), 0);
    EXPECT_EQ(LinearToSrgb(0.5), 188);  // the middle of linear light is not byte 128
}

// The Julia set of c = 0 is the unit circle: the estimate is within a factor
// two of the true distance for every escaped pixel.
TEST(ColouringStyle, DistanceEstimateOfTheUnitCircle) {
    const int w = 96, h = 96;
    RowParams rp;
    rp.julia = true;
    rp.xMin = -1.5;
    rp.xMax = 1.5;
    rp.resWidth = w;
    rp.limit = 500;
    const double spacing = 3.0 / (h - 1);
    std::vector<std::int32_t> counts(w);
    std::vector<double> mags(w), de(w);
    int escaped = 0;
    for (int row = 0; row < h; ++row) {
        rp.planeY = -1.5 + row * 3.0 / (h - 1);
        DistanceRow(rp, 0, w, spacing, counts.data(), mags.data(), de.data());
        for (int col = 0; col < w; ++col) {
            const double x = rp.xMin + col * (rp.xMax - rp.xMin) / (w - 1);
            double m = 0;
            ASSERT_EQ(counts[static_cast<std::size_t>(col)], JuliaOrbit32(0, 0, x, rp.planeY, rp.limit, m));
            if (counts[static_cast<std::size_t>(col)] >= rp.limit) continue;
            EXPECT_EQ(mags[static_cast<std::size_t>(col)], m);
            const double dist = (std::hypot(x, rp.planeY) - 1) / spacing;
            if (!(dist > 0)) continue;
            ++escaped;
            const double ratio = de[static_cast<std::size_t>(col)] / dist;
            EXPECT_TRUE(ratio >= 0.5 && ratio <= 2) << col << ',' << row << ": " << ratio;
        }
    }
    EXPECT_GT(escaped, w * h / 3);
}

// The loops with the derivative end a pixel of the largest limit once the
// row's stop is set, for both kinds, at their next look (65536 iterations);
// unstopped, a look changes nothing (the counts of the loops without it).
TEST(ColouringStyle, DistanceRowsEndAtAStopWhateverTheLimit) {
    for (const bool julia : {false, true}) {
        RowParams rp;
        rp.julia = julia;
        rp.xMin = -0.1;  // inside both sets: these orbits never escape
        rp.xMax = 0.1;
        rp.resWidth = 3;
        rp.planeY = 0;
        rp.limit = std::numeric_limits<std::int32_t>::max();
        const std::atomic<bool> stop{true};
        rp.stop = &stop;
        std::vector<std::int32_t> counts(3);
        std::vector<double> mags(3), de(3);
        DistanceRow(rp, 0, 3, 1.0, counts.data(), mags.data(), de.data());
        for (const std::int32_t n : counts) EXPECT_LT(n, rp.limit) << julia;
        const std::atomic<bool> never{false};
        rp.stop = &never;
        rp.limit = 200000;  // past three looks
        DistanceRow(rp, 0, 3, 1.0, counts.data(), mags.data(), de.data());
        for (int col = 0; col < 3; ++col) {
            const double x = rp.xMin + col * (rp.xMax - rp.xMin) / 2;
            double m = 0;
            EXPECT_EQ(counts[static_cast<std::size_t>(col)],
                      julia ? JuliaOrbit32(0, 0, x, 0, rp.limit, m) : MandelbrotOrbit32(x, 0, rp.limit, m));
        }
    }
}

TEST(ColouringStyle, DistanceShadingIsLogarithmicAndMixedInLinearLight) {
    EXPECT_EQ(DistanceShade(1, 8), 1);
    EXPECT_EQ(DistanceShade(4, 8), 1);  // at most one pixel counts
    EXPECT_DOUBLE_EQ(DistanceShade(std::exp2(-4), 8), 0.5);
    EXPECT_EQ(DistanceShade(std::exp2(-9), 8), 0);
    EXPECT_EQ(DistanceShade(0, 8), 0);
    const RampPalette ramp = Ramp();
    SmoothStyle s(1);
    s.distance = true;
    s.depth = 8;
    s.shade = 0;  // white shaded
    EXPECT_EQ(DistanceColor(ramp, 600, 1, s), PackRGB(255, 255, 255));
    EXPECT_EQ(DistanceColor(ramp, 600, std::exp2(-4), s), PackRGB(188, 188, 188));
    EXPECT_EQ(DistanceColor(ramp, kNaN, 1, s), 0u);  // inside
    s.shade = 1;  // the ramp itself where b = 1
    EXPECT_EQ(DistanceColor(ramp, 300, 1, s), RampColor(ramp, 300, s));
}

}  // namespace
}  // namespace veltrin

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "deep/Channels.h"
#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"
#include "engine/View.h"

namespace veltrin {
namespace {

// The resets change the bounds and nothing else: the Mandelbrot view is the
// start-up view whatever the constant, the Julia view a 3 by 3 square centred
// on minus the constant in force at the reset.
TEST(EngineState, ResetViewsTakeTheConstantInForce) {
    const struct {
        double cx, cy;
        double xMin, xMax, yMin, yMax;  // the Julia view
    } cases[] = {
        {-0.74543, 0.11301, -0.75457, 2.24543, -1.61301, 1.38699},  // the start-up constant
        {0, 0, -1.5, 1.5, -1.5, 1.5},
        {0.285, -0.01, -1.785, 1.215, -1.49, 1.51},
    };
    for (const auto& c : cases) {
        EngineState s{};
        s.juliaCx = c.cx;
        s.juliaCy = c.cy;
        s.maxIter = 300;
        s.resWidth = 77;
        s.pixRow = 5;
        ResetMandelbrotView(s);
        EXPECT_EQ(s.xMin, -1.5);
        EXPECT_EQ(s.xMax, 0.5);
        EXPECT_EQ(s.yMin, -1.0);
        EXPECT_EQ(s.yMax, 1.0);

        ResetJuliaView(s);
        EXPECT_DOUBLE_EQ(s.xMin, c.xMin) << c.cx;
        EXPECT_DOUBLE_EQ(s.xMax, c.xMax) << c.cx;
        EXPECT_DOUBLE_EQ(s.yMin, c.yMin) << c.cy;
        EXPECT_DOUBLE_EQ(s.yMax, c.yMax) << c.cy;
        EXPECT_EQ(s.juliaCx, c.cx);
        EXPECT_EQ(s.juliaCy, c.cy);
        EXPECT_EQ(s.maxIter, 300);
        EXPECT_EQ(s.resWidth, 77);
        EXPECT_EQ(s.pixRow, 5);
    }
    // The state's start-up view is the view type's.
    EngineState s{};
    ResetMandelbrotView(s);
    const View startUp{};
    EXPECT_EQ(s.xMin, startUp.xMin);
    EXPECT_EQ(s.xMax, startUp.xMax);
    EXPECT_EQ(s.yMin, startUp.yMin);
    EXPECT_EQ(s.yMax, startUp.yMax);
}

TEST(Coloring, Color16) {
    EXPECT_EQ(Color16(0), PackRGB(0, 0, 0));
    EXPECT_EQ(Color16(7), PackRGB(192, 192, 192));
    EXPECT_EQ(Color16(8), PackRGB(128, 128, 128));
    EXPECT_EQ(Color16(12), PackRGB(255, 0, 0));
    EXPECT_EQ(Color16(15), PackRGB(255, 255, 255));
}

TEST(Coloring, RampPalette) {
    EngineState s{};
    BuildRampPalette(s);
    struct Case { int index; PalEntry e; };
    const Case cases[] = {
        {0, {0, 0, 0}},        {255, {255, 0, 0}},   {256, {255, 0, 0}},    {300, {255, 44, 0}},
        {767, {255, 255, 255}}, {1000, {255, 23, 255}}, {1279, {0, 0, 255}}, {1535, {0, 255, 255}},
        {1791, {0, 255, 0}},   {2047, {0, 0, 0}},    {2048, {0, 0, 0}},
    };
    for (const auto& c : cases) EXPECT_EQ(s.truePalette[c.index], c.e) << "entry " << c.index;
}

// The smooth colour written out from its definition: mu = n + 1 -
// log2(ln |z|), clamped at 0 below, t = (d * mu) mod 2048, the ramp
// interpolated between entries floor(t) and floor(t) + 1 (2048 read as 0),
// each channel rounded to nearest (halves up).
std::uint32_t SmoothByDefinition(const EngineState& s, std::int32_t n, double magnitude, std::int32_t limit, int d) {
    if (n >= limit) return 0;
    double mu = n + 1 - std::log2(std::log(std::sqrt(magnitude)));
    if (!std::isfinite(mu)) mu = 0;
    mu = std::max(mu, 0.0);
    const double t = std::fmod(d * mu, 2048.0);
    const double lo = std::floor(t), f = t - lo;
    const auto i = static_cast<std::size_t>(lo);
    const PalEntry a = s.truePalette[i], b = s.truePalette[i + 1 == 2048 ? 0 : i + 1];
    auto mix = [f](int x, int y) { return static_cast<std::uint32_t>(std::floor(x + f * (y - x) + 0.5)); };
    return PackRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

// The colour rules written out again, apart from the engine's: what each
// count mode shows for a count 0 <= n <= L, from the classic 16 colours, the
// ramp and the 256 colours. The 16-colour band is 15n/L rounded to nearest,
// halves to even, here in whole numbers.
std::uint32_t ByTheRules(const EngineState& s, ColorMode mode, int n, int limit) {
    static const PalEntry kClassic[16] = {
        {0, 0, 0},     {0, 0, 128},   {0, 128, 0},   {0, 128, 128}, {128, 0, 0},   {128, 0, 128},
        {128, 128, 0}, {192, 192, 192}, {128, 128, 128}, {0, 0, 255}, {0, 255, 0}, {0, 255, 255},
        {255, 0, 0},   {255, 0, 255}, {255, 255, 0}, {255, 255, 255}};
    const auto rgb = [](const PalEntry& e) { return e.red + 256u * e.green + 65536u * e.blue; };
    const bool inside = n == limit;
    switch (mode) {
        case ColorMode::BlackNWhite: return rgb(kClassic[inside ? 0 : 15]);
        case ColorMode::Colors16Banded: {
            if (inside) return rgb(kClassic[0]);
            const long long q = 15LL * n / limit, twiceRest = 2 * (15LL * n % limit);
            const long long k = twiceRest > limit || (twiceRest == limit && q % 2 == 1) ? q + 1 : q;
            return rgb(kClassic[k]);
        }
        case ColorMode::Colors16Folded: return rgb(kClassic[inside ? 0 : n % 15]);
        case ColorMode::Colors256: return rgb(s.palette256[static_cast<std::size_t>(n % 256)]);
        case ColorMode::TrueColors:
        case ColorMode::SmoothColors:  // a row without magnitudes
            // Entry n up to the window's greatest limit; past it the ramp
            // repeats outside and the inside is black.
            if (limit <= 2048) return rgb(s.truePalette[static_cast<std::size_t>(n)]);
            return inside ? 0 : rgb(s.truePalette[static_cast<std::size_t>(n % 2048)]);
    }
    return 0;
}

TEST(Coloring, ModesTable) {
    EngineState s{};
    BuildRampPalette(s);
    s.palette256[0] = {0, 0, 0};
    s.palette256[1] = {9, 8, 7};
    s.palette256[255] = {1, 2, 3};
    s.palette256[256] = {200, 200, 200};  // never shown
    struct Case { ColorMode mode; std::int16_t n, limit; std::uint32_t expected; };
    const Case cases[] = {
        {ColorMode::BlackNWhite, 64, 64, Color16(0)},
        {ColorMode::BlackNWhite, 3, 64, Color16(15)},
        {ColorMode::Colors16Banded, 64, 64, Color16(0)},
        {ColorMode::Colors16Banded, 2, 64, Color16(0)},    // 0.46875 rounds down
        {ColorMode::Colors16Banded, 32, 64, Color16(8)},   // 7.5 rounds to even 8
        {ColorMode::Colors16Banded, 63, 64, Color16(15)},  // 14.77
        {ColorMode::Colors16Banded, 96, 128, Color16(11)}, // 11.25
        {ColorMode::Colors16Banded, 0, -5, Color16(0)},    // negative limit, outside
        {ColorMode::Colors16Folded, 15, 64, Color16(0)},
        {ColorMode::Colors16Folded, 30, 64, Color16(0)},
        {ColorMode::Colors16Folded, 17, 64, Color16(2)},
        {ColorMode::Colors16Folded, 64, 64, Color16(0)},
        {ColorMode::TrueColors, 300, 2048, PackRGB(255, 44, 0)},
        {ColorMode::TrueColors, 64, 64, PackRGB(64, 0, 0)},  // inside is truePalette(L)
        {ColorMode::TrueColors, 2048, 2048, 0},
        {ColorMode::Colors256, 1, 256, PackRGB(9, 8, 7)},
        {ColorMode::Colors256, 257, 2048, PackRGB(9, 8, 7)},
        {ColorMode::Colors256, 255, 256, PackRGB(1, 2, 3)},
        {ColorMode::Colors256, 256, 256, 0},  // entry 0
        {ColorMode::Colors256, 512, 2048, 0},
    };
    for (const auto& c : cases) {
        std::uint32_t row = 0;
        ColorRow(Palettes::Of(s), c.mode, &c.n, 1, c.limit, &row);
        EXPECT_EQ(row, c.expected) << "mode " << static_cast<int>(c.mode) << " n=" << c.n << " L=" << c.limit;
        EXPECT_EQ(PixelColor(Palettes::Of(s), c.mode, c.n, c.limit), c.expected)
            << "mode " << static_cast<int>(c.mode) << " n=" << c.n << " L=" << c.limit;
        if (c.limit > 0) {
            EXPECT_EQ(ByTheRules(s, c.mode, c.n, c.limit), c.expected) << "the test's own rules, n=" << c.n;
        }
    }
}

// Every palette entry distinct, so that a colour read from a neighbouring
// entry shows.
EngineState DistinctPalettes() {
    EngineState s{};
    for (std::size_t i = 0; i < s.truePalette.size(); ++i)
        s.truePalette[i] = {static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(i * 13 + 2),
                            static_cast<std::uint8_t>(i / 8 + 3)};
    for (std::size_t i = 0; i < s.palette256.size(); ++i)
        s.palette256[i] = {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3),
                           static_cast<std::uint8_t>(i ^ 0x5a)};
    return s;
}

// Whole rows of every count a limit allows, against the rules written out
// above and Smooth Colors' definition, with every palette entry distinct.
TEST(Coloring, RowsFollowTheRulesForEveryCount) {
    const EngineState s = DistinctPalettes();
    const Palettes palettes = Palettes::Of(s);
    for (const int limit : {1, 15, 64, 255, 256, 2048, 4100}) {
        std::vector<std::int16_t> counts;
        std::vector<double> magnitudes;
        for (int n = 0; n <= limit; ++n) {
            counts.push_back(static_cast<std::int16_t>(n));
            magnitudes.push_back(5 + 1e4 * (n % 97));  // |z|^2 past the escape radius, varied
        }
        const int width = static_cast<int>(counts.size());
        const auto L = static_cast<std::int16_t>(limit);
        std::vector<std::uint32_t> row(counts.size());
        for (const ColorMode mode : {ColorMode::BlackNWhite, ColorMode::Colors16Banded, ColorMode::Colors16Folded,
                                     ColorMode::Colors256, ColorMode::TrueColors, ColorMode::SmoothColors}) {
            ColorRow(palettes, mode, counts.data(), width, L, row.data());
            for (int n = 0; n <= limit; ++n) {
                ASSERT_EQ(row[static_cast<std::size_t>(n)], ByTheRules(s, mode, n, limit))
                    << "mode " << static_cast<int>(mode) << " n=" << n << " L=" << limit;
            }
        }
        for (const int d : {1, 16, 4096}) {
            ColorRow(palettes, ColorMode::SmoothColors, counts.data(), magnitudes.data(), width, L, row.data(), d);
            for (int n = 0; n <= limit; ++n) {
                const auto i = static_cast<std::size_t>(n);
                ASSERT_EQ(row[i], SmoothByDefinition(s, n, magnitudes[i], limit, d)) << "n=" << n << " d=" << d;
            }
        }
    }
}

// The deep engine's channels colour as counts and magnitudes do, bit for
// bit: mu - n adds back to mu exactly, over counts of every size and the
// magnitudes escapes leave.
TEST(Coloring, ChannelsGiveTheColoursOfCountsAndMagnitudes) {
    EngineState s{};
    BuildRampPalette(s);
    const Palettes palettes = Palettes::Of(s);
    std::vector<std::int32_t> counts;
    std::vector<double> magnitudes, smooth;
    const std::int32_t limit = 2147483647;
    std::uint64_t r = 12345;
    for (std::int64_t n = 0; n < limit; n = n * 5 / 4 + 1) {
        for (int k = 0; k < 8; ++k) {
            r = r * 6364136223846793005ULL + 1442695040888963407ULL;
            // |z|^2 from 1e5 up to 1e20 (a Julia escape), and one orbit's NaN.
            const double m = k == 7 ? std::nan("") : std::pow(10.0, 5 + 15 * static_cast<double>(r >> 11) * 0x1p-53);
            counts.push_back(static_cast<std::int32_t>(n));
            magnitudes.push_back(m);
            smooth.push_back(deep::SmoothFraction(static_cast<std::int32_t>(n), m));
        }
    }
    counts.push_back(limit);  // inside
    magnitudes.push_back(0);
    smooth.push_back(0);
    const int width = static_cast<int>(counts.size());
    std::vector<std::uint32_t> want(counts.size()), got(counts.size());
    for (const ColorMode mode : {ColorMode::BlackNWhite, ColorMode::Colors16Banded, ColorMode::Colors256,
                                 ColorMode::TrueColors, ColorMode::SmoothColors}) {
        for (const int d : {1, 16, 4096}) {
            ColorRow(palettes, mode, counts.data(), magnitudes.data(), width, limit, want.data(), d);
            ColorChannels(palettes, mode, counts.data(), smooth.data(), width, limit, got.data(), d);
            ASSERT_EQ(got, want) << "mode " << static_cast<int>(mode) << " density " << d;
        }
    }
    // Without the smooth channel, Smooth Colors is True Colors as without magnitudes.
    ColorRow(palettes, ColorMode::SmoothColors, counts.data(), nullptr, width, limit, want.data(), 16);
    ColorChannels(palettes, ColorMode::SmoothColors, counts.data(), nullptr, width, limit, got.data(), 16);
    EXPECT_EQ(got, want);
}

// The 16- and 256-colour modes keep their rules at any width; True Colors
// above the window's greatest limit repeats the ramp outside (entry n mod
// 2048) and is black inside. Exports at such limits used to show black past
// the ramp's end.
TEST(Coloring, WideCountsTable) {
    EngineState s{};
    BuildRampPalette(s);
    s.palette256[112] = {9, 8, 7};
    struct Case { ColorMode mode; std::int32_t n, limit; std::uint32_t expected; };
    const Case cases[] = {
        {ColorMode::TrueColors, 2048 + 300, 5000, PackRGB(255, 44, 0)},
        {ColorMode::TrueColors, 2047, 5000, 0},
        {ColorMode::TrueColors, 4096 + 9, 5000, PackRGB(9, 0, 0)},
        {ColorMode::TrueColors, 5000, 5000, 0},                       // inside
        {ColorMode::TrueColors, 2048, 2049, 0},                       // entry 0
        {ColorMode::TrueColors, 2049, 2049, 0},                       // inside
        {ColorMode::TrueColors, 70000, 2147483647, PackRGB(255, 112, 0)},  // entry 368
        {ColorMode::Colors16Banded, 50000, 100000, Color16(8)},       // 7.5 rounds to even 8
        {ColorMode::Colors16Banded, 100000, 100000, Color16(0)},
        {ColorMode::Colors16Folded, 70000, 100000, Color16(70000 % 15)},
        {ColorMode::Colors256, 70000, 100000, PackRGB(9, 8, 7)},      // 70000 mod 256 = 112
        {ColorMode::BlackNWhite, 99999, 100000, Color16(15)},
    };
    for (const auto& c : cases) {
        std::uint32_t got = 0;
        ColorRow(Palettes::Of(s), c.mode, &c.n, nullptr, 1, c.limit, &got, kDefaultDensity);
        EXPECT_EQ(got, c.expected) << "mode " << static_cast<int>(c.mode) << " n=" << c.n << " L=" << c.limit;
        if (c.limit <= 32767) {
            // A shallow export counts these in 16 bits: the same colours.
            const auto n16 = static_cast<std::int16_t>(c.n), l16 = static_cast<std::int16_t>(c.limit);
            EXPECT_EQ(PixelColor(Palettes::Of(s), c.mode, n16, l16), c.expected) << "16-bit n=" << c.n << " L=" << c.limit;
        }
    }
}

// Counts that both widths hold get the same colour from both rows, in every
// mode, smooth included, at limits up to the window's and past it.
TEST(Coloring, WideRowsMatchNarrowRows) {
    const EngineState s = DistinctPalettes();
    std::vector<std::int16_t> narrow;
    std::vector<std::int32_t> wide;
    std::vector<double> magnitudes;
    for (int n = -1; n <= 4100; ++n) {
        narrow.push_back(static_cast<std::int16_t>(n));
        wide.push_back(n);
        magnitudes.push_back(1e5 + 37.0 * n);
    }
    const int count = static_cast<int>(narrow.size());
    std::vector<std::uint32_t> a(narrow.size()), b(narrow.size());
    for (const std::int16_t limit : {std::int16_t{1}, std::int16_t{255}, std::int16_t{2048}, std::int16_t{4096}}) {
        for (const ColorMode mode : {ColorMode::BlackNWhite, ColorMode::Colors16Banded, ColorMode::Colors16Folded,
                                     ColorMode::Colors256, ColorMode::TrueColors, ColorMode::SmoothColors}) {
            ColorRow(Palettes::Of(s), mode, narrow.data(), magnitudes.data(), count, limit, a.data(), 7);
            ColorRow(Palettes::Of(s), mode, wide.data(), magnitudes.data(), count, std::int32_t{limit}, b.data(), 7);
            ASSERT_EQ(a, b) << "mode " << static_cast<int>(mode) << " L=" << limit;
        }
    }
}

TEST(Coloring, SmoothColorsFollowTheirDefinition) {
    EngineState s{};
    BuildRampPalette(s);
    // |z| = exp(2^k) makes log2(ln |z|) = k.
    auto magnitudeFor = [](double k) { return std::exp(2 * std::exp2(k)); };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::int32_t n, limit;
        double magnitude;
        int density;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"on an entry", 9, 2048, magnitudeFor(0), 1, PackRGB(10, 0, 0)},
        {"a quarter past it", 300, 2048, magnitudeFor(0.25), 1, PackRGB(255, 45, 0)},  // 300.75: red -> yellow
        {"three quarters past it", 300, 2048, magnitudeFor(0.75), 1, PackRGB(255, 44, 0)},
        {"down a ramp", 800, 2048, magnitudeFor(0.25), 1, PackRGB(255, 222, 255)},  // 800.75: white -> magenta
        {"clamped to 0 (huge |z|)", 1, 2048, inf, 1, PackRGB(0, 0, 0)},
        {"nan orbit", 3, 2048, nan, 1, PackRGB(0, 0, 0)},
        {"high, below the end", 1790, 2048, magnitudeFor(0), 1, PackRGB(0, 255, 0)},  // 1791: cyan -> green ends
        {"past the end, the ramp repeats", 2047, 5000, magnitudeFor(-3), 1, PackRGB(3, 0, 0)},  // 2051 -> 3
        {"density 16", 9, 2048, magnitudeFor(0), 16, PackRGB(160, 0, 0)},                // 160
        {"density 16, between entries", 9, 2048, magnitudeFor(0.75), 16, PackRGB(148, 0, 0)},  // 9.25 -> 148
        {"density 3, between entries", 300, 2048, magnitudeFor(0.75), 3, PackRGB(255, 122, 255)},  // 900.75
        {"density 4096 wraps", 1, 2048, magnitudeFor(0.5), 4096, PackRGB(0, 0, 0)},  // 1.5 * 4096 mod 2048 = 0
        {"density 4096 lands mid-ramp", 1, 2048, magnitudeFor(0.75), 4096, PackRGB(255, 0, 255)},  // 1024
        {"wide counts", 2000000000, 2147483647, magnitudeFor(0), 2, PackRGB(2, 0, 0)},  // 2(2e9 + 1) mod 2048 = 2
        {"inside", 64, 64, magnitudeFor(0), 16, 0},
        {"inside at a wide limit", 100000, 100000, magnitudeFor(0), 16, 0},
        {"no limit", 0, 0, magnitudeFor(0), 16, 0},
        {"negative limit", 0, -3, magnitudeFor(0), 16, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmoothColor(s, c.n, c.magnitude, c.limit, c.density), c.want) << c.what;
        EXPECT_EQ(SmoothByDefinition(s, c.n, c.magnitude, c.limit, c.density), c.want)
            << c.what << " (the test's own formula)";
        EXPECT_EQ(PixelColor(Palettes::Of(s), ColorMode::SmoothColors, c.n, c.magnitude, c.limit, c.density), c.want) << c.what;
    }
}

// Between entry 2047 and the end, the ramp turns back to entry 0, not to
// entry 2048 (the window's inside colour).
TEST(Coloring, SmoothRampWrapsToItsFirstEntry) {
    EngineState s{};
    s.truePalette[0] = {200, 0, 0};
    s.truePalette[2047] = {100, 0, 0};
    s.truePalette[2048] = {0, 0, 77};
    // mu = 2047.5: n = 2046, log2(ln |z|) = -0.5.
    const double magnitude = std::exp(2 * std::exp2(-0.5));
    EXPECT_EQ(SmoothColor(s, 2046, magnitude, 2048, 1), PackRGB(150, 0, 0));
}

// Today's colours are density 1: the formula the ramp followed before the
// density existed (mu clamped to 0 .. 2047, no wrap) gives the same colour
// wherever mu < 2047.
TEST(Coloring, DensityOneIsTheEarlierSmoothColors) {
    EngineState s{};
    BuildRampPalette(s);
    for (std::int32_t n = 0; n < 2046; n += 7) {
        for (const double magnitude : {1e5, 3.7e6, 8e9, 1e10}) {
            double mu = std::max(n + 1 - std::log2(std::log(std::sqrt(magnitude))), 0.0);
            ASSERT_LT(mu, 2047);
            const auto i = static_cast<std::size_t>(mu);
            const double f = mu - static_cast<double>(i);
            const PalEntry a = s.truePalette[i], b = s.truePalette[i + 1];
            auto mix = [f](int x, int y) { return static_cast<std::uint32_t>(x + f * (y - x) + 0.5); };
            ASSERT_EQ(SmoothColor(s, n, magnitude, 2048, 1),
                      PackRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue)))
                << n << " " << magnitude;
        }
    }
}

// A picture of the seahorse valley at the window's greatest limit.
struct SmoothPicture {
    static constexpr int w = 240, h = 180;
    static constexpr std::int16_t limit = 2048;
    std::vector<std::int16_t> n = std::vector<std::int16_t>(static_cast<std::size_t>(w * h));
    std::vector<double> m = std::vector<double>(n.size());
    SmoothPicture() {
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                n[i] = MandelbrotOrbit(-0.7530 + x * 0.016 / (w - 1), 0.0960 + y * 0.012 / (h - 1), limit, m[i]);
            }
        }
    }
};

int ChannelStep(std::uint32_t a, std::uint32_t b) {
    int most = 0;
    for (int shift : {0, 8, 16}) {
        most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
    }
    return most;
}

// The colours match the definition, and neighbouring pixels whose mu differ
// by less than one never step by more than d ramp entries (d units in any
// channel of this ramp).
TEST(Coloring, SmoothPicturesAreContinuous) {
    EngineState s{};
    BuildRampPalette(s);
    const SmoothPicture pic;
    const int w = SmoothPicture::w, h = SmoothPicture::h;
    std::vector<double> mu(pic.n.size());
    std::vector<std::uint32_t> c(pic.n.size());
    for (const int d : {1, 16, 300}) {
        for (std::size_t i = 0; i < pic.n.size(); ++i) {
            mu[i] = SmoothValue(pic.n[i], pic.m[i]);
            c[i] = SmoothColor(s, pic.n[i], pic.m[i], pic.limit, d);
            ASSERT_EQ(c[i], SmoothByDefinition(s, pic.n[i], pic.m[i], pic.limit, d)) << i << " d " << d;
        }
        int pairs = 0, largest = 0;
        for (int y = 0; y < h; ++y) {
            for (int x = 0; x < w; ++x) {
                const std::size_t i = static_cast<std::size_t>(y * w + x);
                for (const std::size_t j : {i + 1, i + static_cast<std::size_t>(w)}) {
                    if ((j == i + 1 && x + 1 == w) || j >= pic.n.size()) continue;
                    if (pic.n[i] >= pic.limit || pic.n[j] >= pic.limit || std::abs(mu[i] - mu[j]) >= 1) continue;
                    ++pairs;
                    const int step = ChannelStep(c[i], c[j]);
                    largest = std::max(largest, step);
                    ASSERT_LE(step, d) << x << ", " << y << " mu " << mu[i] << " / " << mu[j] << " d " << d;
                }
            }
        }
        EXPECT_GT(pairs, w * h / 2);  // the view is mostly outside: the check saw most of it
        if (d > 1) {
            EXPECT_GT(largest, d / 2) << "the ramp moves about d entries per count";
        }
    }
}

// At the default density Smooth Colors is a picture of its own, not True
// Colors with softened edges: most outside pixels differ from True Colors by
// far more than a few levels.
TEST(Coloring, DefaultSmoothColorsDifferFromTrueColors) {
    EngineState s{};
    BuildRampPalette(s);
    const SmoothPicture pic;
    int outside = 0, differ = 0;
    for (std::size_t i = 0; i < pic.n.size(); ++i) {
        if (pic.n[i] >= pic.limit) continue;
        ++outside;
        const std::uint32_t smooth = SmoothColor(s, pic.n[i], pic.m[i], pic.limit, kDefaultDensity);
        const std::uint32_t trueColor = PixelColor(Palettes::Of(s), ColorMode::TrueColors, pic.n[i], pic.limit);
        if (ChannelStep(smooth, trueColor) > 32) ++differ;
    }
    EXPECT_GT(differ, outside / 2);
}

}  // namespace
}  // namespace veltrin

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"

namespace veltrin {
namespace {

TEST(EngineState, StartUpValuesAndDefaultViews) {
    EngineState s{};
    EXPECT_FALSE(s.renderStopped);
    EXPECT_FALSE(s.zoomReset);
    EXPECT_EQ(s.zoomFactor, 0);
    EXPECT_TRUE(s.startDir.empty());
    for (const auto& e : s.palette256) EXPECT_EQ(e, (PalEntry{0, 0, 0}));

    ResetMandelbrotView(s);
    EXPECT_EQ(s.xMin, -1.5);
    EXPECT_EQ(s.xMax, 0.5);
    EXPECT_EQ(s.yMin, -1.0);
    EXPECT_EQ(s.yMax, 1.0);

    s.juliaCx = -0.74543;
    s.juliaCy = 0.11301;
    ResetJuliaView(s);
    EXPECT_DOUBLE_EQ(s.xMin, -0.75457);
    EXPECT_DOUBLE_EQ(s.xMax, 2.24543);
    EXPECT_DOUBLE_EQ(s.yMin, -1.61301);
    EXPECT_DOUBLE_EQ(s.yMax, 1.38699);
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
        EXPECT_EQ(PixelColor(Palettes::Of(s), c.mode, c.n, c.limit), c.expected)
            << "mode " << static_cast<int>(c.mode) << " n=" << c.n << " L=" << c.limit;
    }
}

// A whole row coloured at once gives each count the colour PixelColor gives
// it, for every count a limit allows and one either side, with every palette
// entry distinct so that a colour read from a neighbouring entry shows.
TEST(Coloring, RowMatchesPixelColorForEveryCount) {
    EngineState s{};
    for (std::size_t i = 0; i < s.truePalette.size(); ++i)
        s.truePalette[i] = {static_cast<std::uint8_t>(i * 7 + 1), static_cast<std::uint8_t>(i * 13 + 2),
                            static_cast<std::uint8_t>(i / 8 + 3)};
    for (std::size_t i = 0; i < s.palette256.size(); ++i)
        s.palette256[i] = {static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3),
                           static_cast<std::uint8_t>(i ^ 0x5a)};
    const Palettes pal = Palettes::Of(s);
    std::vector<std::int16_t> counts;
    for (int n = -1; n <= kTruePaletteSize; ++n) counts.push_back(static_cast<std::int16_t>(n));
    std::vector<std::uint32_t> row(counts.size());
    for (const std::int16_t limit : {std::int16_t{2048}, std::int16_t{255}, std::int16_t{1}}) {
        for (const ColorMode mode : {ColorMode::BlackNWhite, ColorMode::Colors16Banded, ColorMode::Colors16Folded,
                                     ColorMode::Colors256, ColorMode::TrueColors}) {
            ColorRow(pal, mode, counts.data(), static_cast<int>(counts.size()), limit, row.data());
            for (std::size_t i = 0; i < counts.size(); ++i) {
                ASSERT_EQ(row[i], PixelColor(pal, mode, counts[i], limit))
                    << "mode " << static_cast<int>(mode) << " n=" << counts[i] << " L=" << limit;
            }
        }
    }
}

// The smooth colour written out from its definition: mu = n + 1 -
// log2(ln |z|), clamped to 0 .. 2047, the ramp interpolated between entries
// floor(mu) and floor(mu) + 1, each channel rounded to nearest (halves up).
std::uint32_t SmoothByDefinition(const EngineState& s, std::int16_t n, double magnitude, std::int16_t limit) {
    if (n >= limit) return 0;
    double mu = n + 1 - std::log2(std::log(std::sqrt(magnitude)));
    if (std::isnan(mu)) mu = 0;
    mu = std::min(std::max(mu, 0.0), 2047.0);
    const double lo = std::floor(mu), f = mu - lo;
    const PalEntry a = s.truePalette[static_cast<std::size_t>(lo)], b = s.truePalette[static_cast<std::size_t>(lo) + 1];
    auto mix = [f](int x, int y) { return static_cast<std::uint32_t>(std::floor(x + f * (y - x) + 0.5)); };
    return PackRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}

TEST(Coloring, SmoothColorsFollowTheirDefinition) {
    EngineState s{};
    BuildRampPalette(s);
    // |z| = exp(2^k) makes log2(ln |z|) = k.
    auto magnitudeFor = [](double k) { return std::exp(2 * std::exp2(k)); };
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* what;
        std::int16_t n, limit;
        double magnitude;
        std::uint32_t want;
    };
    const Case cases[] = {
        {"on an entry", 9, 2048, magnitudeFor(0), PackRGB(10, 0, 0)},
        {"a quarter past it", 300, 2048, magnitudeFor(0.25), PackRGB(255, 45, 0)},  // 300.75 on red -> yellow
        {"three quarters past it", 300, 2048, magnitudeFor(0.75), PackRGB(255, 44, 0)},
        {"down a ramp", 800, 2048, magnitudeFor(0.25), PackRGB(255, 222, 255)},  // 800.75 on white -> magenta
        {"clamped to 0 (huge |z|)", 1, 2048, inf, PackRGB(0, 0, 0)},
        {"nan orbit", 3, 2048, nan, PackRGB(0, 0, 0)},
        {"clamped to 2047", 2047, 2048, magnitudeFor(-3), PackRGB(0, 0, 0)},  // green -> black, at its end
        {"high, below the clamp", 1790, 2048, magnitudeFor(0), PackRGB(0, 255, 0)},  // 1791: cyan -> green ends
        {"inside", 64, 64, magnitudeFor(0), 0},
        {"no limit", 0, 0, magnitudeFor(0), 0},
        {"negative limit", 0, -3, magnitudeFor(0), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SmoothColor(s, c.n, c.magnitude, c.limit), c.want) << c.what;
        EXPECT_EQ(SmoothByDefinition(s, c.n, c.magnitude, c.limit), c.want) << c.what << " (the test's own formula)";
        EXPECT_EQ(PixelColor(Palettes::Of(s), ColorMode::SmoothColors, c.n, c.magnitude, c.limit), c.want) << c.what;
    }
}

// A whole picture of escaped orbits: the colours match the definition, and
// neighbouring pixels whose mu differ by less than one never step by more
// than one ramp entry (one unit in any channel of this ramp).
TEST(Coloring, SmoothPicturesAreContinuous) {
    EngineState s{};
    BuildRampPalette(s);
    const int w = 240, h = 180;
    const std::int16_t limit = 2048;
    std::vector<std::int16_t> n(static_cast<std::size_t>(w * h));
    std::vector<double> m(n.size()), mu(n.size());
    std::vector<std::uint32_t> c(n.size());
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            n[i] = MandelbrotOrbit(-0.7530 + x * 0.016 / (w - 1), 0.0960 + y * 0.012 / (h - 1), limit, m[i]);
            mu[i] = SmoothValue(n[i], m[i]);
            c[i] = SmoothColor(s, n[i], m[i], limit);
            ASSERT_EQ(c[i], SmoothByDefinition(s, n[i], m[i], limit)) << x << ", " << y;
        }
    }
    auto channelStep = [](std::uint32_t a, std::uint32_t b) {
        int most = 0;
        for (int shift : {0, 8, 16}) {
            most = std::max(most, std::abs(static_cast<int>((a >> shift) & 0xff) - static_cast<int>((b >> shift) & 0xff)));
        }
        return most;
    };
    int pairs = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::size_t i = static_cast<std::size_t>(y * w + x);
            for (const std::size_t j : {i + 1, i + static_cast<std::size_t>(w)}) {
                if ((j == i + 1 && x + 1 == w) || j >= n.size()) continue;
                if (n[i] >= limit || n[j] >= limit || std::abs(mu[i] - mu[j]) >= 1) continue;
                ++pairs;
                ASSERT_LE(channelStep(c[i], c[j]), 1) << x << ", " << y << " mu " << mu[i] << " / " << mu[j];
            }
        }
    }
    EXPECT_GT(pairs, w * h / 2);  // the view is mostly outside: the check saw most of it
}

TEST(Coloring, RowsOfSmoothColors) {
    EngineState s{};
    BuildRampPalette(s);
    const std::vector<std::int16_t> counts = {0, 5, 17, 64, 100};
    const std::vector<double> magnitudes = {1e5, 2e5, 1e7, 3e5, 0};
    std::vector<std::uint32_t> row(counts.size()), trueRow(counts.size());
    const Palettes pal = Palettes::Of(s);
    ColorRow(pal, ColorMode::SmoothColors, counts.data(), magnitudes.data(), 5, 64, row.data());
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(row[i], SmoothColor(s, counts[i], magnitudes[i], 64));
    // Without magnitudes a row has only counts to go by: True Colors.
    ColorRow(pal, ColorMode::SmoothColors, counts.data(), nullptr, 5, 64, row.data());
    ColorRow(pal, ColorMode::TrueColors, counts.data(), 5, 64, trueRow.data());
    EXPECT_EQ(row, trueRow);
}

}  // namespace
}  // namespace veltrin

#include <gtest/gtest.h>

#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"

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
        EXPECT_EQ(PixelColor(s, c.mode, c.n, c.limit), c.expected)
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
    std::vector<std::int16_t> counts;
    for (int n = -1; n <= kTruePaletteSize; ++n) counts.push_back(static_cast<std::int16_t>(n));
    std::vector<std::uint32_t> row(counts.size());
    for (const std::int16_t limit : {std::int16_t{2048}, std::int16_t{255}, std::int16_t{1}}) {
        for (const ColorMode mode : {ColorMode::BlackNWhite, ColorMode::Colors16Banded, ColorMode::Colors16Folded,
                                     ColorMode::Colors256, ColorMode::TrueColors}) {
            ColorRow(s, mode, counts.data(), static_cast<int>(counts.size()), limit, row.data());
            for (std::size_t i = 0; i < counts.size(); ++i) {
                ASSERT_EQ(row[i], PixelColor(s, mode, counts[i], limit))
                    << "mode " << static_cast<int>(mode) << " n=" << counts[i] << " L=" << limit;
            }
        }
    }
}

}  // namespace
}  // namespace veltrin

/*
 * Builds BMP files in memory from a list of colours and a layout, writes them to disk and loads
 * them through LoadBitmapPalette into the fixture's s_. The palette is filled with a marker before
 * most loads, so an entry the loader should have left alone can be told from one it wrote. File
 * colour k lands in palette entry k + 1. Accepted files are checked for colours and header fields,
 * refused ones for their status and for an unchanged palette.
 */
#include <gtest/gtest.h>

#include <string>

#include "FormatFixtures.h"
#include "PaletteFixture.h"
#include "palette/BmpPalette.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using fixtures::BmpFile;
using fixtures::BmpLayout;
using fixtures::Distinct;
using testing::kUntouched;
using testing::PaletteFiles;

// The layouts image programs write: the default (124-byte V5) header, the
// 40-byte one and the OS/2 one, with and without run-length compression,
// the V4 and the two mask-carrying headers, and masks after a 40-byte one.
TEST_F(PaletteFiles, BmpTableIsReadWhereEachHeaderLayoutPutsIt) {
    // Differing colours make a table read from the wrong offset, or with the wrong entry width,
    // visible as a mismatch.
    const fixtures::Colors colors = Distinct(256);
    // A layout is header size, compression and colours used. A used count of 0 stands for the full
    // table, so those rows also expect 256 colours.
    const struct {
        const char* name;
        BmpLayout layout;
    } cases[] = {
        {"V5, RLE8, 256 used", {124, 1, 256}},
        {"V5, 0 used", {124, 0, 0}},
        {"V4", {108, 0, 256}},
        {"40, RLE8, 256 used", {40, 1, 256}},
        {"40, BI_BITFIELDS", {40, 3, 0}},
        {"52", {52, 0, 0}},
        {"56", {56, 0, 256}},
        {"OS/2", {12, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        const PaletteResult r = LoadBitmapPalette(s_, Write("layout.bmp", BmpFile(colors, c.layout)));
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.colorsRead, 256);
        EXPECT_EQ(s_.palette256[0], kUntouched);
        for (std::size_t k = 0; k < 256; ++k) ASSERT_EQ(s_.palette256[k + 1], colors[k]) << k;
        EXPECT_EQ(s_.bmpInfoHeader.biSize, c.layout.headerSize);
        EXPECT_EQ(s_.bmpInfoHeader.biBitCount, 8);
        EXPECT_EQ(s_.bmpInfoHeader.biWidth, 16);
    }
}

TEST_F(PaletteFiles, BmpWithFewerEntriesSetsOnlyThoseAndKeepsTheRest) {
    for (std::uint32_t headerSize : {40u, 124u}) {
        SCOPED_TRACE(headerSize);
        const fixtures::Colors colors = Distinct(16);
        testing::MarkPalette(s_);
        const PaletteResult r = LoadBitmapPalette(s_, Write("16.bmp", BmpFile(colors, {headerSize, 0, 16})));
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(r.colorsRead, 16);
        for (std::size_t k = 0; k < 16; ++k) EXPECT_EQ(s_.palette256[k + 1], colors[k]) << k;
        // Sixteen colours fill entries 1 to 16, so the untouched part starts at 17.
        for (std::size_t k = 17; k <= 256; ++k) ASSERT_EQ(s_.palette256[k], kUntouched) << k;
    }
}

TEST_F(PaletteFiles, BmpWhoseTableCannotBeFoundIsRefusedAndChangesNothing) {
    const fixtures::Colors colors = Distinct(256);
    const auto withSize = [&](std::uint32_t size) {
        std::string b = BmpFile(colors, {40, 0, 0});
        // The info header follows the 14-byte file header and begins with its own size. Only that
        // field is changed; the rest remains a 40-byte layout.
        fixtures::PutU32(b, 14, size);
        return b;
    };
    const auto cut = [](std::string b, std::size_t size) {
        b.resize(size);
        return b;
    };
    // The cuts fall just short of the table's end. After a 40-byte header it starts at 14 + 40 =
    // 54, and 4 * 199 bytes hold one colour fewer than the 200 declared. For V5 it starts at 138
    // and needs 1024 bytes; for OS/2 at 26, with 3-byte entries, 768. Three 4-byte masks move the
    // start from 54 to 66, where that file ends.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"biSize 0", withSize(0), texts::kBmpHeaderSize},
        {"biSize 39", withSize(39), texts::kBmpHeaderSize},
        {"biSize 41", withSize(41), texts::kBmpHeaderSize},
        {"biSize 1 GiB", withSize(1u << 30), texts::kBmpHeaderSize},
        {"biClrUsed 257", BmpFile(colors, {40, 0, 257}), texts::kBmpTooManyColors},
        {"biClrUsed 0xFFFFFFFF", BmpFile(colors, {124, 0, 0xFFFFFFFFu}), texts::kBmpTooManyColors},
        {"biClrUsed past the end", cut(BmpFile(Distinct(200), {40, 0, 200}), 54 + 4 * 199), texts::kBmpTablePastEnd},
        {"V5 table cut short", cut(BmpFile(colors, {124, 0, 0}), 138 + 1023), texts::kBmpTablePastEnd},
        {"V5 headers only", cut(BmpFile(colors, {124, 0, 0}), 138), texts::kBmpTablePastEnd},
        {"OS/2 table cut short", cut(BmpFile(colors, {12, 0, 0}), 26 + 767), texts::kBmpTablePastEnd},
        {"masks but no table", cut(BmpFile(colors, {40, 3, 0}), 66), texts::kBmpTablePastEnd},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        // A width the built files do not have, so a header copied out before the refusal would be
        // noticed.
        s_.bmpInfoHeader.biWidth = 4242;
        const PaletteResult r = LoadBitmapPalette(s_, Write("bad.bmp", c.bytes));
        EXPECT_EQ(r.status, PaletteStatus::RejectedBmpLayout);
        EXPECT_EQ(r.Message(), texts::kBadBmpLayout);
        EXPECT_TRUE(r.NamesFile());
        EXPECT_EQ(r.error, c.reason);
        EXPECT_EQ(s_.bmpInfoHeader.biWidth, 4242);
        for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
    }
}

// The bit count is still the first check, wherever the header holds it.
TEST_F(PaletteFiles, BmpBitCountIsCheckedFirstInEveryLayout) {
    std::string os2 = BmpFile(Distinct(256), {12, 0, 0});
    // The 12-byte header keeps its bit count at 14 + 10 = 24, the longer ones at 14 + 14 = 28.
    fixtures::PutU16(os2, 24, 24);
    // Size 41 is itself a refused layout, so this file has two faults, and the status shows that
    // the bit count was judged first.
    std::string odd = BmpFile(Distinct(256), {41, 0, 0});
    fixtures::PutU16(odd, 28, 4);
    for (const std::string& b : {os2, odd}) {
        const PaletteResult r = LoadBitmapPalette(s_, Write("24.bmp", b));
        EXPECT_EQ(r.status, PaletteStatus::RejectedNot8Bit);
        EXPECT_EQ(r.Message(), texts::kNot8BitPalette);
        for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
    }
}

}  // namespace
}  // namespace veltrin

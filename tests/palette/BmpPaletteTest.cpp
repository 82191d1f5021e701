#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FormatFixtures.h"
#include "palette/BmpPalette.h"
#include "PaletteFixture.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using testing::kUntouched;
using testing::PaletteFiles;

void PutU16(std::vector<std::uint8_t>& b, std::size_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void PutU32(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}

// Colour k of the fixtures, distinct in every channel so a swap shows.
PalEntry FixtureColor(int k) {
    return PalEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                    static_cast<std::uint8_t>((k * 7) & 0xFF)};
}

// The first 1078 bytes of a BMP with the given bit count and the fixture colours.
std::vector<std::uint8_t> BmpBytes(std::uint16_t bitCount) {
    fixtures::Colors colors;
    for (int k = 0; k < 256; ++k) colors.push_back(FixtureColor(k));
    const std::string b = fixtures::BmpFile(colors, {.pixelBytes = 0, .bitCount = bitCount});
    return {b.begin(), b.end()};
}

std::string AsString(const std::vector<std::uint8_t>& b) { return std::string(b.begin(), b.end()); }

TEST_F(PaletteFiles, BmpEntryIsBlueGreenRedAndFillsOneTo256) {
    auto bytes = BmpBytes(8);
    bytes[54] = 10;
    bytes[55] = 20;
    bytes[56] = 30;
    bytes[57] = 0;
    const PaletteResult r = LoadBitmapPalette(s_, Write("first.bmp", bytes));

    ASSERT_EQ(r.status, PaletteStatus::Loaded);
    EXPECT_EQ(r.colorsRead, 256);
    EXPECT_EQ(s_.palette256[1], (PalEntry{30, 20, 10}));
    for (int k = 1; k < 256; ++k) EXPECT_EQ(s_.palette256[static_cast<std::size_t>(k) + 1], FixtureColor(k)) << k;
    EXPECT_EQ(s_.palette256[0], kUntouched);
}

TEST_F(PaletteFiles, BmpHeadersAreReadFieldByFieldLittleEndian) {
    std::vector<std::uint8_t> b = BmpBytes(8);
    PutU16(b, 0, 0x4D42);
    PutU32(b, 2, 0x11223344);
    PutU16(b, 6, 0x5566);
    PutU16(b, 8, 0x7788);
    PutU32(b, 10, 9999);  // not used: the table's place comes from biSize
    PutU32(b, 14, 124);
    PutU32(b, 18, static_cast<std::uint32_t>(-320));
    PutU32(b, 22, static_cast<std::uint32_t>(-200));
    PutU16(b, 26, 1);
    PutU32(b, 30, 1);
    PutU32(b, 34, 0xA1B2C3D4);
    PutU32(b, 38, 2835);
    PutU32(b, 42, static_cast<std::uint32_t>(-3));
    PutU32(b, 46, 16);  // 16 colours, from 14 + 124 = 138: fixture entries 21 to 36
    PutU32(b, 50, 0x01020304);

    const PaletteResult r = LoadBitmapPalette(s_, Write("headers.bmp", b));
    ASSERT_TRUE(r.Ok());
    const BitmapFileHeader& fh = s_.bmpFileHeader;
    const BitmapInfoHeader& ih = s_.bmpInfoHeader;
    EXPECT_EQ(fh.bfType, 0x4D42);
    EXPECT_EQ(fh.bfSize, 0x11223344u);
    EXPECT_EQ(fh.bfReserved1, 0x5566);
    EXPECT_EQ(fh.bfReserved2, 0x7788);
    EXPECT_EQ(fh.bfOffBits, 9999u);
    EXPECT_EQ(ih.biSize, 124u);
    EXPECT_EQ(ih.biWidth, -320);
    EXPECT_EQ(ih.biHeight, -200);
    EXPECT_EQ(ih.biPlanes, 1);
    EXPECT_EQ(ih.biBitCount, 8);
    EXPECT_EQ(ih.biCompression, 1u);
    EXPECT_EQ(ih.biSizeImage, 0xA1B2C3D4u);
    EXPECT_EQ(ih.biXPelsPerMeter, 2835);
    EXPECT_EQ(ih.biYPelsPerMeter, -3);
    EXPECT_EQ(ih.biClrUsed, 16u);
    EXPECT_EQ(ih.biClrImportant, 0x01020304u);
    EXPECT_EQ(r.colorsRead, 16);
    EXPECT_EQ(s_.palette256[1], FixtureColor(21));
    EXPECT_EQ(s_.palette256[16], FixtureColor(36));
    EXPECT_EQ(s_.palette256[17], kUntouched);
}

// Short files read as if padded with zero bytes; long ones are read only as
// far as the table.
TEST_F(PaletteFiles, BmpOfAnyLengthReadsFirst1078BytesZeroPadded) {
    struct Case {
        std::size_t size;
        PalEntry last;  // what palette256[256] becomes
    };
    const Case cases[] = {
        {1077, FixtureColor(255)},                       // only the last reserved byte is missing
        {1076, PalEntry{0, FixtureColor(255).green, FixtureColor(255).blue}},  // red of the last entry
        {1078 + 200000, FixtureColor(255)},              // pixels and more after the table
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> b = BmpBytes(8);
        b.resize(c.size, 0xFF);
        testing::MarkPalette(s_);
        const PaletteResult r = LoadBitmapPalette(s_, Write("sized.bmp", b));
        ASSERT_TRUE(r.Ok()) << c.size;
        EXPECT_EQ(s_.palette256[255], FixtureColor(254)) << c.size;
        EXPECT_EQ(s_.palette256[256], c.last) << c.size;
    }

    // Headers that end just after the bit count: an all-black table.
    ASSERT_TRUE(LoadBitmapPalette(s_, Write("30.bmp", AsString(BmpBytes(8)).substr(0, 30))).Ok());
    for (std::size_t i = 1; i <= 256; ++i) ASSERT_EQ(s_.palette256[i], (PalEntry{0, 0, 0})) << i;

    // Half a table: the missing entries are black, not left over.
    std::vector<std::uint8_t> half = BmpBytes(8);
    half.resize(kBmpHeadersBytes + 4 * 100);
    ASSERT_TRUE(LoadBitmapPalette(s_, Write("half.bmp", half)).Ok());
    EXPECT_EQ(s_.palette256[100], FixtureColor(99));
    EXPECT_EQ(s_.palette256[101], (PalEntry{0, 0, 0}));
    EXPECT_EQ(s_.palette256[256], (PalEntry{0, 0, 0}));
}

TEST_F(PaletteFiles, BmpNotEightBitIsRejectedAndLoadsNothing) {
    std::vector<std::uint8_t> bitCount8High = BmpBytes(8);
    bitCount8High[29] = 1;  // 0x0108: the whole 16-bit field must be 8
    const struct {
        const char* name;
        std::string bytes;
        std::uint16_t bitCount;  // what the info header then holds
    } cases[] = {
        {"24-bit", AsString(BmpBytes(24)), 24},
        {"1-bit", AsString(BmpBytes(1)), 1},
        {"bit count 0x108", AsString(bitCount8High), 0x108},
        {"28 bytes, cut before the bit count", AsString(BmpBytes(8)).substr(0, 28), 0},
        {"30 bytes of a 24-bit header", AsString(BmpBytes(24)).substr(0, 30), 24},
        {"empty", std::string(), 0},
        // A text file picked through "All Files": offset 28 holds "0 " = 0x2030.
        {"text", "JASC-PAL\r\n0100\r\n256\r\n0 0 0\r\n0 0 0\r\n", 0x2030},
    };
    for (const auto& c : cases) {
        testing::MarkPalette(s_);
        const PaletteResult r = LoadBitmapPalette(s_, Write("reject.bmp", c.bytes));
        EXPECT_EQ(r.status, PaletteStatus::RejectedNot8Bit) << c.name;
        EXPECT_EQ(r.Message(), texts::kNot8BitPalette) << c.name;
        EXPECT_EQ(s_.bmpInfoHeader.biBitCount, c.bitCount) << c.name;
        for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched) << c.name;
    }
}

TEST_F(PaletteFiles, BmpLoadsAfterARejection) {
    const std::vector<std::uint8_t> b24 = BmpBytes(24);
    const std::vector<std::uint8_t> b8 = BmpBytes(8);
    const std::string bad = Write("bad.bmp", b24);
    const std::string good = Write("good.bmp", b8);
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(LoadBitmapPalette(s_, bad).status, PaletteStatus::RejectedNot8Bit);
        EXPECT_EQ(LoadBitmapPalette(s_, Path("missing.bmp")).status, PaletteStatus::Unreadable);
        ASSERT_TRUE(LoadBitmapPalette(s_, good).Ok());
        EXPECT_EQ(s_.palette256[1], FixtureColor(0));
    }
}

TEST_F(PaletteFiles, ReadBmpColorTableWritesOnlyWhatItRead) {
    BitmapFileHeader fh;
    BitmapInfoHeader ih;
    std::array<PalEntry, 256> colors;
    colors.fill(kUntouched);
    fh.bfSize = 12345;
    ih.biWidth = 777;

    // Unreadable: the headers keep their values (never act on stale data).
    EXPECT_EQ(ReadBmpColorTable(Path("missing.bmp"), fh, ih, colors).status, PaletteStatus::Unreadable);
    EXPECT_EQ(fh.bfSize, 12345u);
    EXPECT_EQ(ih.biWidth, 777);

    // Rejected: the headers are those of the file, the colours untouched.
    EXPECT_EQ(ReadBmpColorTable(Write("24.bmp", BmpBytes(24)), fh, ih, colors).status,
              PaletteStatus::RejectedNot8Bit);
    EXPECT_EQ(ih.biBitCount, 24);
    EXPECT_EQ(ih.biWidth, 16);  // the fixture's
    EXPECT_EQ(colors[0], kUntouched);

    ASSERT_TRUE(ReadBmpColorTable(Write("8.bmp", BmpBytes(8)), fh, ih, colors).Ok());
    EXPECT_EQ(colors[0], FixtureColor(0));
    EXPECT_EQ(colors[255], FixtureColor(255));
}

}  // namespace
}  // namespace veltrin

// RIFF, GIMP and Fractint palettes, loaded as Choose Palette loads them and read as the viewer reads them.
#include <gtest/gtest.h>

#include <string>

#include "FormatFixtures.h"
#include "PaletteFixture.h"
#include "palette/PaletteFile.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using fixtures::Distinct;
using testing::kUntouched;
using testing::PaletteFiles;

// Each test writes a file, loads it by both routes and then checks s_ and the returned PaletteFile
// together. The helpers do not reset s_: call MarkPalette before Load when a test loads more than
// once, or ExpectRefused would see the colours of an earlier success.
class Formats : public PaletteFiles {
protected:
    // palette256 as Choose Palette loads the file, and the file as the viewer
    // reads it; both say the same of it.
    PaletteFile Load(const std::string& name, const std::string& bytes) {
        const std::string path = Write(name, bytes);
        // One call fills palette256 and the other returns the colours, from the same path. The
        // comparisons are EXPECT because a fatal ASSERT cannot be used in a function that returns
        // a value.
        const PaletteResult loaded = LoadPaletteFile(s_, path);
        PaletteFile f = ReadPalette(path);
        EXPECT_EQ(loaded.status, f.result.status);
        EXPECT_EQ(loaded.error, f.result.error);
        return f;
    }
    // palette256 entries 1..256 are colors repeated in order; entry 0 untouched.
    void ExpectCycled(const fixtures::Colors& colors) {
        EXPECT_EQ(s_.palette256[0], kUntouched);
        // With 16 colours, entry 17 is colour 0 again and entry 256 is colour 15. The list must
        // not be empty, as its size is the divisor.
        for (std::size_t i = 1; i <= 256; ++i) ASSERT_EQ(s_.palette256[i], colors[(i - 1) % colors.size()]) << i;
    }
    // Pass the result of Load directly: the last check reads s_ as that load left it. A refused
    // file gives no colours at all, even when valid ones came before the bad one.
    void ExpectRefused(const PaletteFile& f, PaletteStatus status, const std::string& error) {
        EXPECT_EQ(f.result.status, status);
        EXPECT_TRUE(f.result.NamesFile());
        EXPECT_EQ(f.result.error, error);
        EXPECT_TRUE(f.colors.empty());
        for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
    }
};

std::string Line(int n, const char* reason) {
    return std::string(texts::kLinePrefix) + std::to_string(n) + texts::kLineSeparator + reason;
}

TEST_F(Formats, FewerThan256ColoursRepeatAndMoreGiveTheFirst256) {
    // 255 is the shortest wrap, where just entry 256 goes back to colour 0, and 256 is the largest
    // count with no wrap and no cut.
    for (int n : {1, 16, 255, 256, 300}) {
        SCOPED_TRACE(n);
        const fixtures::Colors colors = Distinct(n);
        const fixtures::Colors first256(colors.begin(), colors.begin() + std::min(n, 256));
        for (const auto& [name, bytes] : {std::pair{"riff.pal", fixtures::RiffFile(colors)},
                                          std::pair{"gimp.gpl", fixtures::GimpFile(colors)}}) {
            SCOPED_TRACE(name);
            testing::MarkPalette(s_);
            const PaletteFile f = Load(name, bytes);
            ASSERT_TRUE(f.result.Ok()) << f.result.error;
            // The palette alone would not show a missing cut at 300: channels wrap, so colour 256
            // of Distinct equals colour 0. The size does.
            EXPECT_EQ(f.colors.size(), first256.size());
            ExpectCycled(first256);
        }
    }
}

TEST_F(Formats, RiffPaletteSkipsOtherChunksAndIsFoundByItsMarks) {
    const fixtures::Colors colors = Distinct(256);
    // "odd" has three bytes and so a pad byte, which puts the data chunk at 12 + 8 + 3 + 1 = 24. A
    // reader that forgot the pad would look for it at 23.
    for (const std::string& before : {std::string(), std::string("odd"), std::string("INFOname")}) {
        // The names vary while the bytes stay the same, so the format must come from the content;
        // even .bmp does not send the file to the bitmap reader.
        for (const char* name : {"riff.pal", "riff.PAL", "riff.bmp", "riff.anything"}) {
            SCOPED_TRACE(std::string(name) + " after '" + before + "'");
            testing::MarkPalette(s_);
            const PaletteFile f = Load(name, fixtures::RiffFile(colors, before));
            ASSERT_TRUE(f.result.Ok()) << f.result.error;
            EXPECT_EQ(f.format, PaletteFormat::Riff);
            ExpectCycled(colors);
        }
    }
}

TEST_F(Formats, BadRiffPalettesAreRefused) {
    // The file is 88 bytes: RIFF length at 4 (80), data length at 16 (68), version at 20, entry
    // count at 22, colours from 24.
    const std::string good = fixtures::RiffFile(Distinct(16));  // data chunk at 12, 4 + 64 bytes
    // Patches a copy, so each case differs from the good file in one field. Version and count are
    // 16 bits wide; a 32-bit write at 20 would overwrite the count too.
    const auto with = [&](std::size_t at, std::uint32_t v, bool u16 = false) {
        std::string b = good;
        u16 ? fixtures::PutU16(b, at, v) : fixtures::PutU32(b, at, v);
        return b;
    };
    std::string renamed = good;
    renamed.replace(12, 4, "dat ");
    // The lengths sit just past their limits: 20 + 69 is 89 in an 88-byte file, and 17 entries
    // need 4 + 68 = 72 bytes where the chunk has 68. 0xFFFFFFF0 catches 32-bit sums, since adding
    // 20 wraps to 4, which looks inside the file.
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"RIFF length past the end", with(4, static_cast<std::uint32_t>(good.size())), texts::kRiffChunkPastEnd},
        {"chunk length past the end", with(16, 69), texts::kRiffChunkPastEnd},
        {"huge chunk length", with(16, 0xFFFFFFF0u), texts::kRiffChunkPastEnd},
        {"odd data length", with(16, 67), texts::kRiffBadData},
        {"data too short for its count", with(22, 17, true), texts::kRiffBadData},
        {"data shorter than its header", with(16, 2), texts::kRiffBadData},
        {"version 0x200", with(20, 0x200, true), texts::kRiffVersion},
        {"no entries", with(22, 0, true), texts::kNoColors},
        {"no data chunk", renamed, texts::kRiffNoData},
        {"marks only", good.substr(0, 12), texts::kRiffChunkPastEnd},
        {"RIFF length shorter than its own marks", with(4, 2), texts::kRiffNoData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        ExpectRefused(Load("bad.pal", c.bytes), PaletteStatus::RejectedRiff, c.reason);
    }
}

TEST_F(Formats, GimpPaletteLayouts) {
    const fixtures::Colors colors = Distinct(4);
    // Mixes spaces, tabs, a name and an indent, and ends without a newline, so the last colour is
    // lost if a line needs its line end.
    const std::string body = "1 2 3\n4\t5\t6 name with spaces\n  7 8 9\n10 11 12";
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"as GIMP writes it, LF", fixtures::GimpFile(colors)},
        {"CRLF", fixtures::GimpFile(colors, "\r\n")},
        {"no line end on the last line", "GIMP Palette\n" + body},
        {"comments, blanks and Columns anywhere",
         "GIMP Palette\r\n# made by hand\r\n\r\nName: x\r\n1 2 3\r\n   \r\n#4 5 6\r\nColumns: 4\r\n4 5 6 n\r\n7 8 9\r\n"
         "\t# indented\r\n10 11 12\r\n"},
        {"byte order mark", "\xEF\xBB\xBFGIMP Palette\n" + body + "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        const PaletteFile f = Load("layout.gpl", c.text);
        ASSERT_TRUE(f.result.Ok()) << f.result.error;
        // A commented-out "#4 5 6" taken for a colour would make this five.
        ASSERT_EQ(f.colors.size(), 4u);
        // Texts from GimpFile name their colours Untitled and hold the Distinct ones; the
        // handwritten texts hold 1 to 12 instead. Entry 256 is the fourth colour because 255 % 4
        // is 3.
        if (c.text.find("Untitled") == std::string::npos) {
            EXPECT_EQ(f.colors[3], (FileColor{10, 11, 12}));
            EXPECT_EQ(s_.palette256[2], (PalEntry{4, 5, 6}));
            EXPECT_EQ(s_.palette256[256], (PalEntry{10, 11, 12}));
        } else {
            ExpectCycled(colors);
        }
    }
}

TEST_F(Formats, BadGimpPalettesAreRefused) {
    const std::string head = "GIMP Palette\nName: bad\n";
    // The long line starts with a valid colour and is still refused, so length counts even in the
    // name part. Reasons about the file as a whole, such as no entries or a wrong first line,
    // carry no line number.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"value 256", head + "1 2 3\n1 256 3\n", Line(4, texts::kValueNotByte)},
        {"value -1", head + "-1 2 3\n", Line(3, texts::kValueNotByte)},
        {"value 1.5", head + "1.5 2 3\n", Line(3, texts::kValueNotByte)},
        {"letters", head + "1 a 3\n", Line(3, texts::kValueNotByte)},
        {"missing value", head + "1 2\n", Line(3, texts::kValueMissing)},
        {"10 MiB line", head + "1 2 3 " + std::string(10u << 20, 'x') + "\n", Line(3, texts::kLineTooLong)},
        {"no entries", head + "# nothing\n\n", texts::kNoColors},
        {"magic only", "GIMP Palette", texts::kNoColors},
        {"no magic", "1 2 3\n", texts::kGimpMagic},
        {"magic with more on its line", "GIMP Palettes\n1 2 3\n", texts::kGimpMagic},
        {"empty", "", texts::kGimpMagic},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        ExpectRefused(Load("bad.gpl", c.text), PaletteStatus::RejectedGimp, c.reason);
    }
}

TEST_F(Formats, FractintMapIs256LinesWithOptionalTrailingText) {
    const fixtures::Colors colors = Distinct(256);
    std::string commented;
    // The trailing text ends in a number of its own, which must not be read as a fourth value or
    // as part of the next colour.
    for (std::size_t k = 0; k < 256; ++k) commented += "  " + fixtures::Triple(colors[k], "\t") + "  colour " + std::to_string(k) + "\r\n";
    // The third text has blank lines before and after the colours, which must not count towards
    // the 256. The last lacks its final newline.
    const std::string cases[] = {fixtures::MapFile(colors), commented, std::string("\n").append(fixtures::MapFile(colors)).append("\n\n"),
                                 fixtures::MapFile(colors).substr(0, fixtures::MapFile(colors).size() - 1)};
    for (const std::string& text : cases) {
        testing::MarkPalette(s_);
        const PaletteFile f = Load("test.map", text);
        ASSERT_TRUE(f.result.Ok()) << f.result.error;
        EXPECT_EQ(f.format, PaletteFormat::Map);
        ExpectCycled(colors);
    }
}

TEST_F(Formats, BadFractintMapsAreRefused) {
    const std::string good = fixtures::MapFile(Distinct(256));
    std::string letters = good;
    letters[0] = 'x';
    // append copies good from its second character on, so the line becomes "256 255 3" and just
    // the red value is out of range.
    const std::string value256 = std::string("256").append(good, 1);  // the first line was "0 255 3"
    // Unlike RIFF and GIMP palettes, a map is neither repeated nor cut: 3 and 300 lines are both
    // refused. The two values case has 257 lines, yet the bad first line is what gets reported,
    // and an empty file counts as having no colours, not too few.
    const struct {
        const char* name;
        std::string text;
        std::string reason;
    } cases[] = {
        {"3 lines", fixtures::MapFile(Distinct(3)), texts::kMapTooFew},
        {"300 lines", fixtures::MapFile(Distinct(300)), texts::kMapTooMany},
        {"letters", letters, Line(1, texts::kValueNotByte)},
        {"value 256", value256, Line(1, texts::kValueNotByte)},
        {"two values", std::string("1 2\n").append(good), Line(1, texts::kValueMissing)},
        {"empty", "", texts::kNoColors},
        {"long line", std::string(20000, '1') + "\n", Line(1, texts::kLineTooLong)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        ExpectRefused(Load("bad.map", c.text), PaletteStatus::RejectedMap, c.reason);
    }
}

}  // namespace
}  // namespace veltrin

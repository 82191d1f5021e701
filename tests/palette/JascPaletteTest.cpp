/*
 * Checks how JASC-PAL text becomes entries 1 to 256 of palette256, by two routes. LoadPaletteFile
 * takes a path and does the whole job; with JascFile the steps are separate: Open or OpenText
 * checks the header, NextColor hands out one colour per call, and LoadJascEntries moves the
 * colours of an opened JascFile into the palette. Jasc builds its text from FixtureColor, and
 * ExpectLoadedUpTo compares the palette with the same colours. Loads within a test share s_, so
 * MarkPalette has to run between them, or entries left by one load would pass for the next.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "palette/JascPalette.h"
#include "PaletteFixture.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using testing::kUntouched;
using testing::PaletteFiles;

PalEntry FixtureColor(int k) {
    // The casts wrap at 256, so colour 256 equals colour 0. Colour 100 is {100, 155, 188}, as 700
    // & 0xFF is 188.
    return PalEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                    static_cast<std::uint8_t>((k * 7) & 0xFF)};
}

std::string ColorLine(int k, const std::string& sep = " ") {
    const PalEntry c = FixtureColor(k);
    return std::to_string(c.red) + sep + std::to_string(c.green) + sep + std::to_string(c.blue);
}

// A JASC-PAL text with `count` fixture colours, lines ended by `eol`.
std::string Jasc(int count, const std::string& eol = "\r\n", const std::string& sep = " ") {
    // The header says 256 whatever count is, so files with too few or too many colours still pass
    // the header check and test the colour reading alone.
    std::string t = "JASC-PAL" + eol + "0100" + eol + "256" + eol;
    for (int k = 0; k < count; ++k) t += ColorLine(k, sep) + eol;
    return t;
}

// palette256[1..n] hold the fixture colours, the rest is untouched.
void ExpectLoadedUpTo(const EngineState& s, int n) {
    EXPECT_EQ(s.palette256[0], kUntouched);
    for (int i = 1; i <= 256; ++i) {
        // Colour k lands in entry k + 1: with n = 99, entry 99 must hold colour 98 and entry 100
        // the marker.
        const PalEntry want = i <= n ? FixtureColor(i - 1) : kUntouched;
        ASSERT_EQ(s.palette256[static_cast<std::size_t>(i)], want) << "entry " << i << " of " << n;
    }
}

TEST_F(PaletteFiles, JascLayoutsThatAllLoadTheSame256Colors) {
    std::string mixed = "JASC-PAL 0100,256\n";  // any separators, colours spread over lines
    // The text after the header starts "0\n255\n0\r\n1,\t254,\t7 ", so a reader that works line by
    // line would fail here.
    for (int k = 0; k < 256; ++k) mixed += ColorLine(k, k % 2 ? ",\t" : "\n") + (k % 3 ? " " : "\r\n");

    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"CRLF", Jasc(256)},
        {"LF", Jasc(256, "\n")},
        {"CR", Jasc(256, "\r")},
        {"tabs", Jasc(256, "\n", "\t")},
        {"commas", Jasc(256, "\r\n", ",")},
        {"comma and space", Jasc(256, "\r\n", ", ")},
        {"no final newline", Jasc(256).substr(0, Jasc(256).size() - 2)},
        {"300 colours, extra ignored", Jasc(300)},
        {"byte order mark", "\xEF\xBB\xBF" + Jasc(256)},
        {"blank lines and trailing spaces", "\r\n\r\n" + Jasc(256, "  \r\n\r\n")},
        {"any separators", mixed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases expect equal palettes, so without a fresh marker a load that wrote nothing
        // would still pass after the first case.
        testing::MarkPalette(s_);
        const PaletteResult r = LoadPaletteFile(s_, Write("layout.pal", c.text));
        ASSERT_EQ(r.status, PaletteStatus::Loaded);
        EXPECT_EQ(r.colorsRead, 256);
        ExpectLoadedUpTo(s_, 256);
    }
}

TEST_F(PaletteFiles, JascBadHeaderIsRejectedAndClosed) {
    // The binary case gives its length, 10, because the literal holds zero bytes that would
    // otherwise end the string early. In the 16 colours case the header is well formed and just
    // the count differs.
    const struct {
        const char* name;
        std::string text;
        PaletteStatus status;
    } cases[] = {
        {"lower case", "jasc-pal\r\n0100\r\n256\r\n" + ColorLine(0), PaletteStatus::RejectedNotJasc},
        {"other word", "JASC-PALETTE\r\n0100\r\n256\r\n", PaletteStatus::RejectedNotJasc},
        {"empty", "", PaletteStatus::RejectedNotJasc},
        {"only separators", " \r\n\t,", PaletteStatus::RejectedNotJasc},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0", 10), PaletteStatus::RejectedNotJasc},
        {"16 colours", Jasc(0).replace(Jasc(0).find("256"), 3, "16") + ColorLine(0),
         PaletteStatus::RejectedNot256Jasc},
        {"no count", "JASC-PAL\r\n0100\r\n", PaletteStatus::RejectedNot256Jasc},
        {"no version", "JASC-PAL\r\n", PaletteStatus::RejectedNot256Jasc},
        {"count not an integer", "JASC-PAL\r\n0100\r\n256.0\r\n", PaletteStatus::RejectedNot256Jasc},
        {"count with junk", "JASC-PAL\r\n0100\r\n256colors\r\n", PaletteStatus::RejectedNot256Jasc},
        {"huge count", "JASC-PAL\r\n0100\r\n" + std::string(100, '9') + "\r\n", PaletteStatus::RejectedNot256Jasc},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        JascFile f;
        const PaletteResult r = f.Open(Write("header.pal", c.text));
        EXPECT_EQ(r.status, c.status);
        EXPECT_FALSE(f.IsOpen());
        std::int16_t red = 0, green = 0, blue = 0;
        // The lower case and 16 colours texts do have a colour line after the header. A refused
        // file must not hand it out.
        EXPECT_FALSE(f.NextColor(red, green, blue));

        testing::MarkPalette(s_);
        // Reads the file written above a second time, now through the loader, which must report
        // the same status and leave even entry 1 alone.
        EXPECT_EQ(LoadPaletteFile(s_, Path("header.pal")).status, c.status);
        for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
    }
    JascFile f;
    EXPECT_EQ(f.Open(Write("lower.pal", "jasc-pal 0100 256")).Message(), texts::kNotJasc);
    EXPECT_EQ(f.Open(Write("16.pal", "JASC-PAL 0100 16")).Message(), texts::kNot256Jasc);
}

TEST_F(PaletteFiles, JascBadColorEndsTheLoadAndKeepsWhatWasRead) {
    // Colour 100 (entry 100) is bad in each way: entries 1..99 are new, the
    // rest keep what they held.
    const char* bad[] = {"1e3", "-1", "256", "70000", "99999999999", "12abc", "0x10", "+5", "3.5", "12.0", "-"};
    // The tokens fail for different reasons: 256 and -1 are integers outside a byte, 70000 is also
    // too big for 16 bits, and the others are mostly not plain decimal integers.
    for (const char* token : bad) {
        SCOPED_TRACE(token);
        std::string t = Jasc(99);
        t += std::string("10 ") + token + "\r\n";
        // Good colours follow the bad one, so a reader that skipped the bad token and went on
        // would fill entry 100 and be caught.
        for (int k = 100; k < 256; ++k) t += ColorLine(k) + "\r\n";
        testing::MarkPalette(s_);
        const PaletteResult r = LoadPaletteFile(s_, Write("bad.pal", t));
        // A load cut short still counts as Loaded; colorsRead is what tells it from a full one.
        EXPECT_EQ(r.status, PaletteStatus::Loaded);
        EXPECT_EQ(r.colorsRead, 99);
        ExpectLoadedUpTo(s_, 99);
    }
}

TEST_F(PaletteFiles, JascShortFileStopsAtItsLastColor) {
    // In the last case two channels of an eleventh colour are present. Entry 11 must stay wholly
    // untouched, with no channel filled in.
    const struct {
        const char* name;
        std::string text;
        int colors;
    } cases[] = {
        {"10 colours", Jasc(10), 10},
        {"no colours", Jasc(0), 0},
        {"last colour cut short", Jasc(10) + "1 2", 10},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        testing::MarkPalette(s_);
        const PaletteResult r = LoadPaletteFile(s_, Write("short.pal", c.text));
        EXPECT_TRUE(r.Ok());
        EXPECT_EQ(r.colorsRead, c.colors);
        ExpectLoadedUpTo(s_, c.colors);
    }
}

TEST_F(PaletteFiles, JascHugeLinesAreStreamed) {
    const std::string tenMiB(10u << 20, ' ');
    // Ten MiB of blanks inside the colours: read through.
    std::string blanks = Jasc(5) + tenMiB + "\r\n";
    for (int k = 5; k < 256; ++k) blanks += ColorLine(k) + "\r\n";
    PaletteResult r = LoadPaletteFile(s_, Write("blanks.pal", blanks));
    EXPECT_EQ(r.colorsRead, 256);
    ExpectLoadedUpTo(s_, 256);

    // A ten MiB number: not a number, the read ends there.
    testing::MarkPalette(s_);
    // The long number stands where a red value would, with a valid green and blue behind it and a
    // whole colour on the next line, so reading on in any way would raise colorsRead above 5.
    std::string digits = Jasc(5) + std::string(10u << 20, '7') + " 1 2\r\n" + ColorLine(6) + "\r\n";
    r = LoadPaletteFile(s_, Write("digits.pal", digits));
    EXPECT_EQ(r.colorsRead, 5);
    ExpectLoadedUpTo(s_, 5);
}

TEST_F(PaletteFiles, JascNextColorReadsSigned16BitNumbersAsTheyAre) {
    // NextColor accepts -32768 to 32767, wider than the 0 to 255 a palette entry can hold; the
    // narrower check belongs to LoadJascEntries.
    JascFile f;
    ASSERT_TRUE(f.Open(Write("viewer.pal", "JASC-PAL\n0100\n256\n255 128 0\n-1 300 -32768\n32767 0 0\n1 70000 2\n"
                                           "4 5 6\n")).Ok());
    struct Rgb {
        std::int16_t r, g, b;
    };
    std::vector<Rgb> got;
    Rgb c{};
    while (f.NextColor(c.r, c.g, c.b)) got.push_back(c);
    ASSERT_EQ(got.size(), 3u);  // 70000 does not fit: the list ends before it
    EXPECT_EQ(got[0].r, 255);
    EXPECT_EQ(got[0].g, 128);
    EXPECT_EQ(got[0].b, 0);
    EXPECT_EQ(got[1].r, -1);
    EXPECT_EQ(got[1].g, 300);
    EXPECT_EQ(got[1].b, -32768);
    EXPECT_EQ(got[2].r, 32767);
    EXPECT_FALSE(f.NextColor(c.r, c.g, c.b));  // stays ended, "4 5 6" is not reached

    // The loader refuses what the list shows: -1 ends it at once.
    testing::MarkPalette(s_);
    // Opening again must clear the ended state left by the first file, since the same object is
    // used.
    ASSERT_TRUE(f.Open(Write("negative.pal", "JASC-PAL 0100 256 -1 0 0 1 2 3")).Ok());
    EXPECT_EQ(LoadJascEntries(s_, f).colorsRead, 0);
    ExpectLoadedUpTo(s_, 0);
}

TEST_F(PaletteFiles, JascLoadsAfterEveryKindOfRejection) {
    const std::string good = Write("good.pal", Jasc(256));
    // Two files with a bad header, a path that does not exist and a folder: the object must
    // recover from failures before and after the text is read.
    const std::string rejects[] = {Write("lower.pal", "jasc-pal\r\n0100\r\n256\r\n"),
                                   Write("16.pal", "JASC-PAL\r\n0100\r\n16\r\n"), Path("missing.pal"),
                                   dir_.string()};
    JascFile f;  // one object reused, as a window might keep it
    for (const std::string& bad : rejects) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(f.Open(bad).Ok());
        testing::MarkPalette(s_);
        // The good file follows each failure directly, so state kept from the failed Open would
        // show here.
        ASSERT_TRUE(f.Open(good).Ok());
        EXPECT_EQ(LoadJascEntries(s_, f).colorsRead, 256);
        ExpectLoadedUpTo(s_, 256);
    }
}

TEST(JascText, OpenTextReadsTheSameWayAsAFile) {
    // No file is involved, so this is a plain TEST without the fixture's folder. The second
    // OpenText runs on an object already read to its end and must judge the new text alone.
    JascFile f;
    ASSERT_TRUE(f.OpenText("JASC-PAL\r\n0100\r\n256\r\n1 2 3\r\n").Ok());
    std::int16_t r = 0, g = 0, b = 0;
    ASSERT_TRUE(f.NextColor(r, g, b));
    EXPECT_EQ(r, 1);
    EXPECT_EQ(b, 3);
    EXPECT_FALSE(f.NextColor(r, g, b));
    EXPECT_EQ(f.OpenText("Jasc-Pal 0100 256").status, PaletteStatus::RejectedNotJasc);
}

}  // namespace
}  // namespace veltrin

// ReadPalette: which reader a file goes to, what a window gets from it, and
// the faults every format shares.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "FormatFixtures.h"
#include "PaletteFixture.h"
#include "palette/JascPalette.h"
#include "palette/PaletteFile.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using fixtures::Distinct;
using testing::kUntouched;
using testing::PaletteFiles;

std::string Jasc(const fixtures::Colors& colors) {
    std::string t = "JASC-PAL\r\n0100\r\n256\r\n";
    for (const PalEntry& e : colors) t += fixtures::Triple(e) + "\r\n";
    return t;
}

TEST(PaletteResult, AFreshResultIsNotASuccess) {
    const PaletteResult r;
    EXPECT_FALSE(r.Ok());
    EXPECT_FALSE(r.Message().empty());
    EXPECT_FALSE(PaletteFile{}.result.Ok());
    Palette256 p{};
    p.fill(kUntouched);
    PaletteFile f;
    f.colors.push_back(FileColor{1, 2, 3});
    EXPECT_EQ(StorePalette(f, p), 0);
    EXPECT_EQ(p[1], kUntouched);
}

// Marks first, then the last three characters of the name; the old rule
// ("pal" in any case is JASC, everything else a BMP) holds for files
// without marks.
TEST(PaletteFormatOf, MarksThenNames) {
    const std::string bmp = "BM\x36\x04";
    const std::string riff = std::string("RIFF\x10\0\0\0PAL data", 16);
    const struct {
        std::string head;
        const char* name;
        PaletteFormat format;
    } cases[] = {
        {bmp, "x.pal", PaletteFormat::Bmp},
        {riff, "x.pal", PaletteFormat::Riff},
        {riff, "x.bmp", PaletteFormat::Riff},
        {std::string("RIFF\x10\0\0\0WAVE", 12), "x.pal", PaletteFormat::Jasc},  // another RIFF: by name
        {"GIMP Palette\n", "x.txt", PaletteFormat::Gimp},
        {"\xEF\xBB\xBFGIMP Palette\n", "x.bmp", PaletteFormat::Gimp},
        {"JASC-PAL\r\n", "x.bmp", PaletteFormat::Jasc},
        {"\xEF\xBB\xBFJASC-PAL", "x.map", PaletteFormat::Jasc},
        {"jasc-pal\r\n", "x.txt", PaletteFormat::Bmp},
        {"0 0 0\n", "x.map", PaletteFormat::Map},
        {"0 0 0\n", "x.MAP", PaletteFormat::Map},
        {"0 0 0\n", "x.Gpl", PaletteFormat::Gimp},
        {"0 0 0\n", "sunset.PAL", PaletteFormat::Jasc},
        {"0 0 0\n", "sunsetpal", PaletteFormat::Jasc},
        {"0 0 0\n", "sunset.dib", PaletteFormat::Bmp},
        {"0 0 0\n", "sunset.txt", PaletteFormat::Bmp},
        {"", "sunset", PaletteFormat::Bmp},
        {"B", "x.pal", PaletteFormat::Jasc},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PaletteFormatOf(c.head, c.name), c.format) << c.name << " '" << c.head << "'";
    }
}

TEST_F(PaletteFiles, StorePaletteFollowsEachFormatsRule) {
    // JASC: up to the first colour that is not three bytes, the rest kept.
    std::string jasc = Jasc(Distinct(256));
    jasc.replace(jasc.find("\r\n3 252 24\r\n"), 12, "\r\n3 256 24\r\n");  // colour 3
    PaletteFile f = ReadPalette(Write("x.pal", jasc));
    ASSERT_TRUE(f.result.Ok());
    EXPECT_EQ(f.colors.size(), 256u);
    EXPECT_EQ(f.colors[3], (FileColor{3, 256, 24}));  // as read, for the viewer
    EXPECT_EQ(StorePalette(f, s_.palette256), 3);
    EXPECT_EQ(s_.palette256[3], Distinct(3)[2]);
    EXPECT_EQ(s_.palette256[4], kUntouched);
    EXPECT_EQ(s_.palette256[0], kUntouched);

    // The same as LoadBitmapPalette leaves.
    EngineState direct{};
    testing::MarkPalette(direct);
    testing::MarkPalette(s_);
    const std::string path = Write("x.bmp", fixtures::BmpFile(Distinct(256), {}));
    StorePalette(ReadPalette(path), s_.palette256);
    ASSERT_TRUE(LoadBitmapPalette(direct, path).Ok());
    EXPECT_EQ(s_.palette256, direct.palette256);
}

TEST_F(PaletteFiles, EveryFormatRefusesFifosFoldersAndDevicesWithoutChanges) {
    std::filesystem::create_directory(dir_ / "folder.gpl");
    for (const char* name : {"pipe.gpl", "pipe.map", "pipe.pal", "pipe.bmp"}) {
        SCOPED_TRACE(name);
        PaletteFile f;
        ASSERT_TRUE(testing::ReturnsPromptlyOnFifo(Path(name), [&] { f = ReadPalette(Path(name)); }));
        EXPECT_EQ(f.result.status, PaletteStatus::Unreadable);
        EXPECT_EQ(f.result.error, texts::kNotRegularFile);
        EXPECT_EQ(f.format, PaletteFormatOfName(name));
    }
    for (const std::string& path : {Path("folder.gpl"), Path("missing.map"), std::string("/dev/zero")}) {
        const PaletteFile f = ReadPalette(path);
        EXPECT_EQ(f.result.status, PaletteStatus::Unreadable) << path;
        EXPECT_FALSE(f.result.error.empty()) << path;
        EXPECT_FALSE(f.headersRead);
        EXPECT_EQ(StorePalette(f, s_.palette256), 0);
    }
    for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
}

// A source that gives its text in small pieces, then fails.
class FailingSource : public ByteSource {
public:
    explicit FailingSource(std::string text) : text_(std::move(text)) {}
    bool ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error) override {
        if (pos_ >= text_.size()) {
            error = "Input/output error";
            return false;
        }
        got = std::min(n, text_.size() - pos_);
        std::memcpy(buf, text_.data() + pos_, got);
        pos_ += got;
        return true;
    }

private:
    std::string text_;
    std::size_t pos_ = 0;
};

TEST_F(PaletteFiles, JascCutShortByAReadErrorIsUnreadableNotShorter) {
    // 100 good colours, then the disk fails: before, 100 colours loaded.
    const std::string text = Jasc(Distinct(256)).substr(0, 23 + 100 * 12);
    FailingSource source(text.substr(0, text.rfind('\n') + 1));
    JascFile f;
    ASSERT_TRUE(f.OpenSource(source).Ok());
    const PaletteResult r = LoadJascEntries(s_, f);
    EXPECT_EQ(r.status, PaletteStatus::Unreadable);
    EXPECT_EQ(r.error, "Input/output error");
    for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);

    // Failing within the header is no verdict on the file either.
    FailingSource early("JASC-PAL\r\n01");
    EXPECT_EQ(f.OpenSource(early).status, PaletteStatus::Unreadable);

    // A real file whose reads fail: every reader says so, and Choose Palette's
    // load changes nothing.
    for (PaletteFormat format :
         {PaletteFormat::Jasc, PaletteFormat::Bmp, PaletteFormat::Riff, PaletteFormat::Gimp, PaletteFormat::Map}) {
        const PaletteFile p = ReadPaletteAs("/proc/self/mem", format);
        EXPECT_EQ(p.result.status, PaletteStatus::Unreadable) << static_cast<int>(format);
        EXPECT_FALSE(p.result.error.empty());
    }
    EXPECT_EQ(LoadPaletteFile(s_, "/proc/self/mem").status, PaletteStatus::Unreadable);
    for (const PalEntry& e : s_.palette256) ASSERT_EQ(e, kUntouched);
}

// What Save As writes reads back as the same 256 colours, in every format.
TEST_F(PaletteFiles, FormattedPalettesReadBackTheSame) {
    const fixtures::Colors colors = Distinct(256);
    for (const auto& [format, name] : {std::pair{PaletteFormat::Jasc, "saved.pal"},
                                       std::pair{PaletteFormat::Gimp, "saved.gpl"},
                                       std::pair{PaletteFormat::Map, "saved.map"}}) {
        SCOPED_TRACE(name);
        const std::string text = FormatPalette(format, colors, "two\nlines");
        testing::MarkPalette(s_);
        const PaletteFile f = ReadPalette(Write(name, text));
        ASSERT_TRUE(f.result.Ok()) << f.result.error;
        EXPECT_EQ(f.format, format);
        EXPECT_EQ(StorePalette(f, s_.palette256), 256);
        for (std::size_t k = 0; k < 256; ++k) ASSERT_EQ(s_.palette256[k + 1], colors[k]) << k;
    }
    // The layout of the shipped JASC palettes, and a GIMP name on one line.
    EXPECT_EQ(FormatPalette(PaletteFormat::Jasc, colors, ""), Jasc(colors));
    EXPECT_NE(FormatPalette(PaletteFormat::Gimp, colors, "a\nb").find("Name: a b\n"), std::string::npos);
}

}  // namespace
}  // namespace veltrin

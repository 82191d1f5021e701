/*
 * Exports and renders pictures and compares them pixel for pixel with a literal loop over the same
 * parameters. Small builds the parameters, ExportPicture writes into a fresh TempDir, and the file
 * is read back to pixels. Other tests stop the work, by a throwing sink, a cancel flag, a file
 * size limit or a path that cannot be written, and check the outcome, the error text and what is
 * left in the folder. TempDir::Names lists temporary files as well, so a leftover shows.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <cstring>
#include <functional>
#include <new>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "PictureFixtures.h"
#include "picture/PictureFile.h"
#include "picture/PictureRenderer.h"
#include "engine/DeepRender.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

using picture::PictureFormat;
using picture::PictureParams;

PictureParams Small(FractalKind kind, ColorMode mode, int w, int h, int limit = 200) {
    PictureParams p;
    p.kind = kind;
    p.mode = mode;
    p.width = w;
    p.height = h;
    p.limit = limit;
    if (mode == ColorMode::Colors256) p.palette = test::SamplePalette();
    ResetView(p);
    return p;
}

TEST(PictureExport, EqualsTheLiteralLoopForEveryKindAndMode) {
    test::TempDir dir;
    for (FractalKind kind : {FractalKind::MandelbrotSet, FractalKind::JuliaSet}) {
        for (const auto& m : picture::kModeNames) {
            SCOPED_TRACE(std::string(picture::KindText(kind)) + " " + m.name);
            // Odd sizes: rows that end mid-band, a row padded in BMP.
            const PictureParams p = Small(kind, m.mode, 61, 47);
            // 61 columns take 183 bytes a row, which BMP pads to 184. One reference serves both
            // formats.
            const test::Rgb want = test::LiteralPicture(p);
            ASSERT_TRUE(picture::ExportPicture(p, dir.File("a.png"), PictureFormat::Png).Ok());
            EXPECT_EQ(test::ReadPng(dir.File("a.png")), want);
            ASSERT_TRUE(picture::ExportPicture(p, dir.File("a.bmp"), PictureFormat::Bmp).Ok());
            EXPECT_EQ(test::ReadBmp24(dir.File("a.bmp")), want);
        }
    }
}

TEST(PictureExport, OddSizesAndWidthsBeyondSixteenBits) {
    test::TempDir dir;
    struct Case {
        int w, h, threads;
    };
    // 40000 and 33001 columns need 32-bit sizes; a band of one or two rows
    // is still split over the threads.
    for (const Case c : {Case{2, 2, 0}, Case{17, 3, 0}, Case{40000, 2, 0}, Case{33001, 5, 3}, Case{3, 700, 1}}) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        PictureParams p = Small(FractalKind::MandelbrotSet, ColorMode::Colors16Banded, c.w, c.h, 64);
        // The reference depends on the parameters alone; the thread count goes into the options,
        // so it must not change a pixel.
        const test::Rgb want = test::LiteralPicture(p);
        picture::RenderOptions o;
        o.threads = c.threads;
        ASSERT_TRUE(picture::ExportPicture(p, dir.File("s.png"), PictureFormat::Png, o).Ok());
        EXPECT_EQ(test::ReadPng(dir.File("s.png")), want);
        ASSERT_TRUE(picture::ExportPicture(p, dir.File("s.bmp"), PictureFormat::Bmp, o).Ok());
        EXPECT_EQ(test::ReadBmp24(dir.File("s.bmp")), want);
    }
}

// The sink sees the rows in its own order, each exactly once.
TEST(PictureRenderer, HandsRowsInOrderTopDownOrBottomUp) {
    // BottomUp tells the renderer which order the sink wants, and Rows takes whole bands. In both
    // orders row is the band's smallest row number: bottom up, row 90 with count 11 is recorded as
    // 100 down to 90.
    struct Recorder : picture::RowSink {
        bool up = false;
        std::vector<int> rows;
        bool BottomUp() const override { return up; }
        bool Rows(int row, int count, const std::uint8_t*) override {
            for (int i = 0; i < count; ++i) rows.push_back(up ? row + count - 1 - i : row + i);
            return true;
        }
    };
    // 101 is prime, so bands of equal height cannot fill the picture unless they hold one row or
    // all of them.
    const PictureParams p = Small(FractalKind::MandelbrotSet, ColorMode::BlackNWhite, 4000, 101, 16);
    for (bool up : {false, true}) {
        Recorder r;
        r.up = up;
        ASSERT_EQ(picture::RenderPicture(p, r), picture::RenderOutcome::Done);
        ASSERT_EQ(r.rows.size(), 101u);
        for (int i = 0; i < 101; ++i) EXPECT_EQ(r.rows[static_cast<std::size_t>(i)], up ? 100 - i : i);
    }
}

// Whatever the work throws ends the picture with its outcome, on every
// thread count (on plain threads it would end the program), and an export
// then leaves no file and gives the reason.
TEST(PictureRenderer, WhatTheWorkThrowsBecomesItsOutcome) {
    // A sink that accepts rows until their total passes 40 of the 400 and then throws from inside
    // Rows, so the fault falls while the picture is under way.
    struct Throwing : picture::RowSink {
        int rows = 0;
        std::function<void()> fault;
        bool Rows(int, int count, const std::uint8_t*) override {
            if ((rows += count) > 40) fault();
            return true;
        }
    };
    const PictureParams p = Small(FractalKind::MandelbrotSet, ColorMode::TrueColors, 300, 400, 32);
    struct Case {
        const char* what;
        std::function<void()> fault;
        picture::RenderOutcome outcome;
    };
    const Case cases[] = {
        {"out of memory", [] { throw std::bad_alloc(); }, picture::RenderOutcome::OutOfMemory},
        {"another fault", [] { throw std::runtime_error("no"); }, picture::RenderOutcome::Failed},
    };
    for (const Case& c : cases) {
        for (int threads : {1, 4}) {
            Throwing sink;
            sink.fault = c.fault;
            picture::RenderOptions o;
            o.threads = threads;
            EXPECT_EQ(picture::RenderPicture(p, sink, o), c.outcome) << c.what << ", threads " << threads;
        }
    }
    EXPECT_STREQ(picture::OutcomeText(picture::RenderOutcome::OutOfMemory), texts::kDrawOutOfMemory);
    EXPECT_STREQ(picture::OutcomeText(picture::RenderOutcome::Failed), texts::kDrawFailed);
    // These have no text of their own; for SinkFailed the export's error carries the particular
    // reason, as the tests below check.
    for (const auto o : {picture::RenderOutcome::Done, picture::RenderOutcome::Cancelled, picture::RenderOutcome::SinkFailed})
        EXPECT_EQ(picture::OutcomeText(o), nullptr);

    // An export whose deep view the engine refuses: the reason, and no file.
    test::TempDir dir;
    PictureParams deep = p;
    picture::RenderOptions o;
    o.deep = DeepJobOf(deep, FractalKind::MandelbrotSet, p.width, p.height, false);
    o.deep->location.re = o.deep->location.im = "0";
    // Set on the job directly, because ParseText already refuses a radius as small as 1e-10001 and
    // the engine's own refusal is wanted here.
    o.deep->location.radius = "1e-20000";
    const auto r = picture::ExportPicture(deep, dir.File("deep.png"), PictureFormat::Png, o);
    EXPECT_EQ(r.outcome, picture::RenderOutcome::Refused);
    EXPECT_EQ(r.error, texts::kDrawRefused);
    EXPECT_TRUE(dir.Names().empty());
}

TEST(PictureExport, CancelLeavesNoFileAndAnExistingFileUntouched) {
    test::TempDir dir;
    const std::string path = dir.File("keep.png");
    { std::ofstream(path) << "old"; }
    std::atomic<bool> cancel{false};
    picture::RenderOptions o;
    o.cancel = &cancel;
    o.progress = [&](long long rows) {
        // The flag goes up once 10 of the 2000 rows are reported, with most of the picture still
        // to come.
        if (rows >= 10) cancel = true;
    };
    const PictureParams p = Small(FractalKind::MandelbrotSet, ColorMode::TrueColors, 500, 2000, 64);
    for (PictureFormat f : {PictureFormat::Png, PictureFormat::Bmp}) {
        // Lowered again for each format; left up from the PNG pass, it would no longer test a
        // cancel in the middle of the BMP.
        cancel = false;
        const auto r = picture::ExportPicture(p, path, f, o);
        EXPECT_EQ(r.outcome, picture::RenderOutcome::Cancelled);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"keep.png"});
        EXPECT_EQ(test::ReadBytes(path), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
    }
}

// The temporary file lives beside the target, so its name must fit wherever
// the target's does; a replaced file keeps its mode, whatever the umask says.
TEST(PictureExport, NamesNearTheFileSystemLimitAndTheModeOfAReplacedFile) {
    test::TempDir dir;
    const PictureParams p = Small(FractalKind::JuliaSet, ColorMode::Colors16Banded, 24, 16, 50);
    for (const std::string ending : {".png", ".bmp"}) {
        SCOPED_TRACE(ending);
        // The name is 250 bytes long, 246 times n and the ending. Common file systems allow 255,
        // so a temporary name that appended more than five bytes to it would not fit.
        const std::string path = dir.File(std::string(250 - ending.size(), 'n') + ending);
        { std::ofstream(path) << "old"; }
        // Under the usual umask of 022 a new file gets 0644, so finding 0604 afterwards shows that
        // the mode was carried over.
        ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
        const auto r = picture::ExportPicture(p, path, ending == ".png" ? PictureFormat::Png : PictureFormat::Bmp);
        ASSERT_TRUE(r.Ok()) << r.error;
        EXPECT_EQ(ending == ".png" ? test::ReadPng(path) : test::ReadBmp24(path), test::LiteralPicture(p));
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0604u);
        std::filesystem::remove(path);
        EXPECT_TRUE(dir.Names().empty());
    }
}

// Runs f in a child process whose files may not grow beyond `bytes`.
int WithFileSizeLimit(rlim_t bytes, const std::function<int()>& f) {
    // A child process, because a lowered hard limit cannot be raised again without privilege and
    // would hit the tests that follow.
    const pid_t pid = fork();
    if (pid == 0) {
        // By default SIGXFSZ kills the process at the limit; ignored, it lets the write fail with
        // EFBIG, the error the test expects.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &r);
        // _exit runs no destructors, so the child's copy of TempDir does not delete the folder the
        // parent still uses.
        _exit(f());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(PictureExport, WriteFailureHalfWayLeavesNoFile) {
    test::TempDir dir;
    const std::string path = dir.File("big.bmp");
    { std::ofstream(path) << "old"; }
    const PictureParams p = Small(FractalKind::MandelbrotSet, ColorMode::TrueColors, 1000, 1000, 32);
    for (PictureFormat f : {PictureFormat::Bmp, PictureFormat::Png}) {
        // The BMP would need 54 + 1000 * 3000 = 3000054 bytes, so 20000 run out within the seventh
        // row. The child reports through its exit code, since an expectation that failed there
        // would not count in the parent.
        const int code = WithFileSizeLimit(20000, [&] {
            const auto r = picture::ExportPicture(p, path, f);
            // The reason is the system's: the file is too large.
            return r.outcome == picture::RenderOutcome::SinkFailed && r.error == std::strerror(EFBIG) ? 0 : 1;
        });
        EXPECT_EQ(code, 0);
        EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.bmp"});
        EXPECT_EQ(test::ReadBytes(path).size(), 3u);
    }
}

TEST(PictureExport, RefusesWhatCannotBeWritten) {
    test::TempDir dir;
    const PictureParams ok = Small(FractalKind::MandelbrotSet, ColorMode::BlackNWhite, 8, 8, 8);
    PictureParams huge = ok;
    // The size field of a BMP has 32 bits and ends at 4294967295 bytes.
    huge.width = 40000;
    huge.height = 40000;  // 4.8 GB of BMP
    struct Case {
        PictureParams p;
        std::string path;
        PictureFormat f;
        std::string why;
    };
    const Case cases[] = {
        {ok, dir.File("missing/a.png"), PictureFormat::Png, std::strerror(ENOENT)},
        {ok, dir.path.string(), PictureFormat::Png, texts::kIsFolder},
        {ok, "/dev/null", PictureFormat::Bmp, texts::kNotRegularFile},
        {ok, "", PictureFormat::Png, texts::kNoFileName},
        {huge, dir.File("huge.bmp"), PictureFormat::Bmp, texts::kBmpTooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const auto r = picture::ExportPicture(c.p, c.path, c.f);
        EXPECT_EQ(r.outcome, picture::RenderOutcome::SinkFailed);
        EXPECT_EQ(r.error, c.why);
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST(PictureFile, FormatsAndFrameNames) {
    // The ending is matched without regard to case, and only in the last part of the path: the dot
    // in dir.png/b belongs to the folder, and .png alone is a name with no ending.
    EXPECT_EQ(picture::FormatOfPath("a/b.PNG"), PictureFormat::Png);
    EXPECT_EQ(picture::FormatOfPath("b.Bmp"), PictureFormat::Bmp);
    EXPECT_EQ(picture::FormatOfPath("b.dib"), PictureFormat::Bmp);
    EXPECT_EQ(picture::FormatOfPath("b.jpg"), std::nullopt);
    EXPECT_EQ(picture::FormatOfPath("dir.png/b"), std::nullopt);
    EXPECT_EQ(picture::FormatOfPath(".png"), std::nullopt);
    // The number goes before the ending with at least two digits, 03 but 120; a.b/Julia has no
    // ending, so there it goes last.
    EXPECT_EQ(picture::FrameName("out/Julia.png", 3), "out/Julia03.png");
    EXPECT_EQ(picture::FrameName("Julia.bmp", 10), "Julia10.bmp");
    EXPECT_EQ(picture::FrameName("a.b/Julia", 120), "a.b/Julia120");
}

}  // namespace
}  // namespace veltrin

// The real program's command line, run with no display: no DISPLAY, no
// WAYLAND_DISPLAY, no QT_QPA_PLATFORM in its environment.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <zlib.h>

#include "engine/AutoLimit.h"
#include "engine/Location.h"
#include "picture/PictureFile.h"
#include "picture/PictureFixtures.h"
#include "picture/PixelShape.h"
#include "picture/PngParams.h"
#include "texts/Texts.h"
#include "ui/main/AnimationRun.h"

// Runs the built program as a child process and checks what a shell user would see: the exit
// status, both output streams and the files left behind. Start sends the streams to files in a
// temporary folder, Finish waits and reads them back, and Veltrin does both in one call. Tests
// that signal a running program call Start and Finish themselves and act in between. Pictures are
// checked pixel by pixel against test::LiteralPicture, drawn from parameters that are built by
// hand or read back from the exported PNG.
extern char** environ;

namespace veltrin {
namespace {

// How a run ended. A normal exit keeps its own status, while death by a signal becomes 1000 plus
// the signal's number. A program that catches SIGTERM and exits with 143 is thus told apart from
// one that SIGTERM killed, which gives 1015.
struct Outcome {
    int status = -1;
    std::string out, err;
};

std::vector<char*> DisplaylessEnvironment(std::vector<std::string>& keep, const std::vector<std::string>& extra) {
    for (char** e = environ; *e; ++e) {
        const std::string v = *e;
        if (v.rfind("DISPLAY=", 0) == 0 || v.rfind("WAYLAND_DISPLAY=", 0) == 0 || v.rfind("QT_QPA_PLATFORM=", 0) == 0)
            continue;
        keep.push_back(v);
    }
    keep.insert(keep.end(), extra.begin(), extra.end());
    std::vector<char*> env;
    for (auto& v : keep) env.push_back(v.data());
    env.push_back(nullptr);
    return env;
}

std::string Slurp(const std::string& path) {
    const auto b = test::ReadBytes(path);
    return {b.begin(), b.end()};
}

// Starts the program; the caller waits for it.
pid_t Start(const std::vector<std::string>& args, const test::TempDir& io, const std::string& shellPrefix = "",
            const std::vector<std::string>& extraEnv = {}) {
    std::vector<std::string> argv;
    if (shellPrefix.empty()) {
        argv.push_back(VELTRIN_BINARY);
        argv.insert(argv.end(), args.begin(), args.end());
    } else {
        // A shell sets a limit, then becomes the program.
        std::string line = shellPrefix + "; exec \"$0\" \"$@\"";
        argv = {"/bin/sh", "-c", line, VELTRIN_BINARY};
        argv.insert(argv.end(), args.begin(), args.end());
    }
    std::vector<char*> cargv;
    for (auto& a : argv) cargv.push_back(a.data());
    cargv.push_back(nullptr);
    std::vector<std::string> keep;
    auto env = DisplaylessEnvironment(keep, extraEnv);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, io.File("stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&fa, 2, io.File("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Every signal at its default and none blocked, whatever the test runner
    // ignores or blocks.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t all, none;
    sigfillset(&all);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, cargv[0], &fa, &attr, cargv.data(), env.data());
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&fa);
    EXPECT_EQ(rc, 0);
    return pid;
}

// Waits for the child and only then reads its output, which may be incomplete while it runs.
// Waiting also reaps the child, so each started process is finished once.
Outcome Finish(pid_t pid, const test::TempDir& io) {
    Outcome r;
    int status = 0;
    waitpid(pid, &status, 0);
    // Example: exit(2) gives 2, and death by SIGKILL gives 1009.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
    r.out = Slurp(io.File("stdout"));
    r.err = Slurp(io.File("stderr"));
    return r;
}

Outcome Veltrin(const std::vector<std::string>& args, const std::string& shellPrefix = "",
                const std::vector<std::string>& extraEnv = {}) {
    test::TempDir io;
    return Finish(Start(args, io, shellPrefix, extraEnv), io);
}

// gtest builds a new fixture for each test, so every test starts with its own folder, and
// dir.Names() can be compared with the exact list of files expected.
class CommandLine : public ::testing::Test {
protected:
    std::string File(const std::string& name) const { return dir.File(name); }
    test::TempDir dir;
};

TEST_F(CommandLine, RendersWithNoDisplayAndSaysNothingWhenNotATerminal) {
    const Outcome r = Veltrin({"--export", File("j.png"), "--size", "64x48", "--kind", "julia", "--c", "0.285,0.01",
                           "--limit", "100", "--mode", "banded"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "");
    // The expected parameters are set by hand and not read back from the file, so an option that
    // was parsed wrongly but saved consistently would still fail.
    picture::PictureParams p;
    p.kind = FractalKind::JuliaSet;
    p.cx = 0.285;
    p.cy = 0.01;
    p.limit = 100;
    p.mode = ColorMode::Colors16Banded;
    p.width = 64;
    p.height = 48;
    ResetView(p);  // the start-up view of the Julia set, with square pixels
    // Comes after ResetView, because it widens the view that ResetView has set. The kind and the
    // constant are set earlier still, since the Julia set's start-up view lies around its
    // constant.
    picture::SquarePixels(p, 64, 48);
    EXPECT_EQ(test::ReadPng(File("j.png")), test::LiteralPicture(p));
    // The file's parameters are optional, so this also fails when the PNG carries none.
    EXPECT_EQ(picture::ReadPngParamsFile(File("j.png")).params, p);
}

TEST_F(CommandLine, FromTakesEveryParameterAndTheOptionsGivenWithItWin) {
    // Drawn with --stretch, so the pixels are not quite square: (0.016/39) / (0.012/29) is about
    // 0.9915. The runs below can then show that this shape is kept and not squared.
    ASSERT_EQ(Veltrin({"--export", File("a.png"), "--size", "40x30", "--view", "-0.753,-0.737,0.096,0.108", "--limit",
                       "500", "--mode", "folded", "--quiet", "--stretch"})
                  .status,
              0);
    const picture::PictureParams a = *picture::ReadPngParamsFile(File("a.png")).params;
    // Before --from or after it, an option given overrides the picture.
    for (const auto& args : {std::vector<std::string>{"--mode", "bw", "--from", File("a.png")},
                             std::vector<std::string>{"--from", File("a.png"), "--mode", "bw"}}) {
        std::vector<std::string> all = args;
        for (const char* more : {"--size", "80x60", "--export"}) all.push_back(more);
        all.push_back(File("b.bmp"));
        const Outcome r = Veltrin(all);
        EXPECT_EQ(r.status, 0) << r.err;
        // Starts from everything the first picture saved, then applies just what the second
        // command line overrides: the mode and the size.
        picture::PictureParams p = a;
        p.mode = ColorMode::BlackNWhite;
        p.width = 80;
        p.height = 60;
        // The picture's own pixel shape at the new size.
        picture::KeepPixelShape(p, 40, 30, 80, 60);
        // Makes sure the new size really needs another view. Left alone, the view at 80x60 would
        // have pixels of shape (0.016/79) / (0.012/59), about 0.9958 in place of 0.9915, so the
        // height has to grow.
        EXPECT_NE(p.yMax, a.yMax);
        EXPECT_EQ(test::ReadBmp24(File("b.bmp")), test::LiteralPicture(p));
    }
}

// Square pixels: the view is widened around its centre along one axis, unless
// --stretch keeps it exactly; --from keeps the pixels of its picture.
TEST_F(CommandLine, TheViewIsWidenedToSquarePixelsUnlessStretched) {
    // A command line and the view its picture must report.
    struct Case {
        std::vector<std::string> args;
        double xMin, xMax, yMin, yMax;
    };
    // N pixels span N-1 steps, hence 959 and 539 and not 960 and 540. The result is about 3.5584.
    const double w = 2.0 * 959 / 539;  // the default view's height, 2, over 539 rows, across 959 columns
    const double v = 0.012 * 399 / 299;  // --view's height over 299 rows, across 399 columns
    // The first row widens x around its centre -0.5 by 1.7792 each way, to about -2.2792 and
    // 1.2792, while y stays at -1 and 1. In the third row the width grows only from 0.016 to about
    // 0.016013, so a check with a loose tolerance would not tell it from the fourth.
    const Case cases[] = {
        {{"--size", "960x540"}, -0.5 - w / 2, -0.5 + w / 2, -1, 1},
        {{"--size", "960x540", "--stretch"}, -1.5, 0.5, -1, 1},
        {{"--size", "400x300", "--view", "-0.753,-0.737,0.096,0.108"}, -0.745 - v / 2, -0.745 + v / 2, 0.096, 0.108},
        {{"--size", "400x300", "--view", "-0.753,-0.737,0.096,0.108", "--stretch"}, -0.753, -0.737, 0.096, 0.108},
        {{"--size", "300x300", "--view", "-1,1,-1,1"}, -1, 1, -1, 1},  // square already: to the bit
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = c.args;
        // These go last, which the trace below counts on.
        args.insert(args.end(), {"--export", File("v.png"), "--limit", "20"});
        const Outcome r = Veltrin(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const picture::PictureParams p = *picture::ReadPngParamsFile(File("v.png")).params;
        // Four arguments were appended, so the fifth from the end is the last of the case's own,
        // such as --stretch or the view.
        SCOPED_TRACE(args[1] + " " + args[args.size() - 5]);
        EXPECT_DOUBLE_EQ(p.xMin, c.xMin);
        EXPECT_DOUBLE_EQ(p.xMax, c.xMax);
        EXPECT_DOUBLE_EQ(p.yMin, c.yMin);
        EXPECT_DOUBLE_EQ(p.yMax, c.yMax);
        // A pixel's width divided by its height, 1 when square. For the stretched 960x540 view it
        // is (2/959) / (2/539), about 0.56, which is why stretched cases skip the check.
        const double shape = (p.xMax - p.xMin) / (p.width - 1) / ((p.yMax - p.yMin) / (p.height - 1));
        if (c.args.back() != "--stretch") {
            EXPECT_NEAR(shape, 1, 1e-12);
        }
        EXPECT_EQ(test::ReadPng(File("v.png")), test::LiteralPicture(p));
    }
}

// A copy that another program resized keeps its parameters: --from draws it
// at its own size, with the view of the parameters.
TEST_F(CommandLine, FromAResizedCopyDrawsAtItsOwnSize) {
    picture::PictureParams p;
    p.width = 32;
    p.height = 32;
    p.limit = 40;
    // Exported by a direct call, not through the program, to get a valid PNG whose header can then
    // be altered.
    ASSERT_TRUE(picture::ExportPicture(p, File("small.png"), picture::PictureFormat::Png).Ok());
    // A PNG begins with 8 bytes of signature, then the header chunk's 4-byte length and 4-byte
    // type. The width is therefore at bytes 16 to 19 and the height at 20 to 23, highest byte
    // first, and for values below 256 only the last byte of each matters.
    auto bytes = test::ReadBytes(File("small.png"));
    // The header's width and height, as a resize writes them, and its CRC.
    bytes[16 + 3] = 64;
    bytes[20 + 3] = 64;
    // The checksum covers the chunk's type and its 13 data bytes, bytes 12 to 28, and not its
    // length. It has to be computed after both sizes are changed.
    const uLong crc = crc32(0L, bytes.data() + 12, 17);
    // Stored highest byte first right behind the data: i = 0 puts bits 24 to 31 into byte 29, and
    // i = 3 puts the lowest bits into byte 32.
    for (int i = 0; i < 4; ++i) bytes[29 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    {
        // The inner block closes the file, so that its contents are written out before the program
        // opens it.
        std::ofstream f(File("copy.png"), std::ios::binary);
        f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    const Outcome r = Veltrin({"--from", File("copy.png"), "--export", File("big.png")});
    ASSERT_EQ(r.status, 0) << r.err;
    p.width = 64;
    p.height = 64;
    // Only the size differs from the exported parameters. Both sizes are square, so the same view
    // keeps the same pixel shape.
    EXPECT_EQ(test::ReadPng(File("big.png")), test::LiteralPicture(p));
}

// The Julia constant of each frame as the window's Create Animation sets it
// before the frame renders, from frame 1's constant and a step.
std::vector<std::pair<double, double>> WindowFrameConstants(double cx0, double cy0, double step, int frames) {
    // Drives the window's own RunAnimation with a host that draws nothing. Each request to render
    // a frame just records the constant in s at that moment, so the result is the window's own
    // sequence, one pair per frame. The lambdas hold references to the locals here, which must
    // therefore outlive the run.
    test::TempDir folder;  // where the window's frames go
    EngineState s{};
    s.juliaCx = cx0;
    s.juliaCy = cy0;
    std::vector<std::pair<double, double>> seen;
    const QImage picture(1, 1, QImage::Format_RGB32);
    ui::AnimationHost host;
    host.renderFrame = [&] { seen.emplace_back(s.juliaCx, s.juliaCy); };
    host.currentStep = [step] { return std::optional<double>(step); };
    host.outputName = [] { return QStringLiteral("frame"); };
    host.showProgress = [](int) {};
    // The return type is spelled out because the lambda would otherwise return a copy of the image
    // and not a reference to the one above.
    host.picture = [&]() -> const QImage& { return picture; };
    // Never closed, so that the run goes through all its frames.
    host.windowClosed = [] { return false; };
    host.message = [](const QString&, texts::MessageStyle) {};
    host.seconds = [] { return 0.0; };
    ui::RunAnimation(s, host, ui::AnimationPlan{static_cast<double>(frames), cx0, cy0,
                                                QString::fromStdString(folder.path.string())});
    return seen;
}

TEST_F(CommandLine, AnimationFramesAsCreateAnimationNumbersThem) {
    // No --kind is given: asking for frames is enough to get the Julia set.
    const Outcome r = Veltrin({"--export", File("Julia.png"), "--frames", "3", "--step", "0.01", "--size", "32x24",
                           "--limit", "64"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(dir.Names(), (std::vector<std::string>{"Julia01.png", "Julia02.png", "Julia03.png"}));
    picture::PictureParams p;
    p.kind = FractalKind::JuliaSet;
    p.width = 32;
    p.height = 24;
    p.limit = 64;
    ResetView(p);  // the first frame's view stays for every frame
    picture::SquarePixels(p, 32, 24);
    // Taken from the window's loop instead of a formula written here. Adding 0.01 twice and adding
    // 0.02 once can differ in the last bit, and that could change a pixel.
    const auto constants = WindowFrameConstants(p.cx, p.cy, 0.01, 3);
    // Fatal, because the loop below indexes the list without checking it again.
    ASSERT_EQ(constants.size(), 3u);
    for (int i = 1; i <= 3; ++i) {
        // Frames are numbered from 1, as in the file names, but the list starts at 0.
        std::tie(p.cx, p.cy) = constants[static_cast<std::size_t>(i - 1)];
        EXPECT_EQ(test::ReadPng(picture::FrameName(File("Julia.png"), i)), test::LiteralPicture(p)) << i;
    }
}

// The palette formats of Choose Palette, told apart by content and then by
// name; the shipped ocean palettes hold the same colours in each.
TEST_F(CommandLine, PalettesOfEveryFormatTheWindowReadsGiveTheSamePicture) {
    const std::string palettes = VELTRIN_PALETTES_DIR;
    auto exportWith = [&](const std::string& palette) {
        // Named after the palette's ending, so ocean.gpl gives with-gpl.png and no run overwrites
        // the picture of another.
        const std::string out = File("with-" + palette.substr(palette.rfind('.') + 1) + ".png");
        const Outcome r = Veltrin({"--export", out, "--size", "48x32", "--limit", "300", "--mode", "256", "--palette",
                                   palettes + "/" + palette});
        EXPECT_EQ(r.status, 0) << palette << ": " << r.err;
        EXPECT_EQ(r.err, "") << palette;
        return test::ReadPng(out);
    };
    const test::Rgb jasc = exportWith("ocean.pal");
    // Makes sure the picture that the others are compared with is a real one, as four equally
    // empty results would also match each other.
    ASSERT_EQ(jasc.width, 48);
    for (const char* other : {"ocean.gpl", "ocean.map", "ocean.bmp"}) EXPECT_EQ(exportWith(other), jasc) << other;
}

TEST_F(CommandLine, BadArgumentsExitTwoWithOneLineNamingTheArgument) {
    {
        std::ofstream text(File("text.png"));
        text << "not a picture";
    }
    // Inputs beside the output folder, which must stay empty of anything new.
    test::TempDir inputs;
    {
        std::ofstream gimp(inputs.File("bad.gpl"));
        gimp << "JUNK\n0 0 0\n";
    }
    const std::string out = File("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string line;  // the whole message after "veltrin: "
    };
    const Case cases[] = {
        {{"--export", File("a.jpg")}, "--export " + File("a.jpg") + ": " + texts::kCliFileType},
        {{"--export", out, "--size", "10"}, std::string("--size 10: ") + texts::kBadSize},
        {{"--export", out, "--size", "1x10"}, std::string("--size 1x10: ") + texts::kBadSize},
        {{"--export", out, "--size", "-5x5"}, std::string("--size -5x5: ") + texts::kBadSize},
        {{"--export", out, "--size", "1000001x2"}, std::string("--size 1000001x2: ") + texts::kBadSize},
        {{"--export", out, "--view", "1,1,0,1"}, std::string("--view 1,1,0,1: ") + texts::kBadView},
        {{"--export", out, "--view", "nan,1,0,1"}, std::string("--view nan,1,0,1: ") + texts::kBadView},
        {{"--export", out, "--view", "0,5,1"}, std::string("--view 0,5,1: ") + texts::kBadView},
        {{"--export", out, "--c", "0,5,0,1"}, std::string("--c 0,5,0,1: ") + texts::kBadConstant},
        // A good view that widening to square pixels would take past the doubles.
        {{"--export", out, "--view", "0,1e-320,0,1"}, std::string("--view 0,1e-320,0,1: ") + texts::kCliViewNotWidened},
        // A constant so large that the Julia set's start-up view around it has no width.
        {{"--export", out, "--kind", "julia", "--c", "1e300,0"}, std::string("--c 1e300,0: ") + texts::kCliConstantNoView},
        {{"--export", out, "--limit", "0"}, std::string("--limit 0: ") + texts::kBadLimit},
        {{"--export", out, "--limit", "2147483648"}, std::string("--limit 2147483648: ") + texts::kBadLimit},
        {{"--export", out, "--limit", "1e3"}, std::string("--limit 1e3: ") + texts::kBadLimit},
        {{"--export", out, "--kind", "newton"}, std::string("--kind newton: ") + texts::kBadKind},
        {{"--export", out, "--mode", "sepia"}, std::string("--mode sepia: ") + texts::kCliBadMode},
        {{"--export", out, "--mode", "256"}, std::string("--mode 256: ") + texts::kNeedPalette},
        {{"--export", out, "--mode", "true", "--palette", std::string(VELTRIN_PALETTES_DIR) + "/ocean.pal"},
         "--palette " + std::string(VELTRIN_PALETTES_DIR) + "/ocean.pal: " + texts::kCliPaletteMode},
        {{"--export", out, "--density", "0"}, std::string("--density 0: ") + texts::kBadDensity},
        {{"--export", out, "--density", "4097"}, std::string("--density 4097: ") + texts::kBadDensity},
        {{"--export", out, "--density", "0.0002"}, std::string("--density 0.0002: ") + texts::kBadDensity},
        {{"--export", out, "--density", "1,000"}, std::string("--density 1,000: ") + texts::kBadDensity},
        {{"--export", out, "--density", "Auto"}, std::string("--density Auto: ") + texts::kBadDensity},
        {{"--export", out, "--transfer", "sqrt"}, std::string("--transfer sqrt: ") + texts::kBadTransfer},
        {{"--export", out, "--mode", "true", "--transfer", "log"}, std::string("--transfer log: ") + texts::kCliTransferMode},
        {{"--export", out, "--mode", "distance", "--shade", "1.01"}, std::string("--shade 1.01: ") + texts::kBadShade},
        {{"--export", out, "--mode", "distance", "--depth", "0"}, std::string("--depth 0: ") + texts::kBadDepth},
        {{"--export", out, "--mode", "distance", "--depth", "65"}, std::string("--depth 65: ") + texts::kBadDepth},
        {{"--export", out, "--mode", "smooth", "--shade", "0.5"}, std::string("--shade 0.5: ") + texts::kCliShadingMode},
        {{"--export", out, "--samples", "0"}, std::string("--samples 0: ") + texts::kBadSamples},
        {{"--export", out, "--samples", "9"}, std::string("--samples 9: ") + texts::kBadSamples},
        {{"--export", out, "--mode", "true", "--density", "4"}, std::string("--density 4: ") + texts::kCliDensityMode},
        {{"--export", out, "--palette", File("none.bmp")},
         "--palette " + File("none.bmp") + ": " + std::strerror(ENOENT)},
        // The refusal and its reason on the one line, where the window puts them on two.
        {{"--export", out, "--palette", inputs.File("bad.gpl")},
         "--palette " + inputs.File("bad.gpl") + ": Not a valid GIMP palette: " + texts::kGimpMagic},
        {{"--export", out, "--from", File("none.png")}, "--from " + File("none.png") + ": " + std::strerror(ENOENT)},
        {{"--export", out, "--from", File("text.png")}, "--from " + File("text.png") + ": " + texts::kNotPng},
        {{"--export", out, "--frames", "3"}, std::string("--frames: ") + texts::kCliFramesNeedStep},
        {{"--export", out, "--step", "0.1"}, std::string("--step: ") + texts::kCliStepNeedsFrames},
        {{"--export", out, "--frames", "0", "--step", "1"}, std::string("--frames 0: ") + texts::kCliBadFrames},
        {{"--export", out, "--frames", "2", "--step", "0,1"}, std::string("--step 0,1: ") + texts::kCliBadStep},
        {{"--export", out, "--frames", "2", "--step", "1", "--kind", "mandelbrot"},
         std::string("--kind mandelbrot: ") + texts::kCliFramesJulia},
        {{"--export", out, "--threads", "0"}, std::string("--threads 0: ") + texts::kCliBadThreads},
        {{"--export", out, "--limit"}, std::string("--limit: ") + texts::kCliNeedsValue},
        {{"--export", out, "--limit", "5", "--limit", "6"}, std::string("--limit: ") + texts::kCliGiven},
        {{"--export", out, "--colour", "red"}, std::string("--colour: ") + texts::kCliUnknown},
        {{"--size", "10x10"}, texts::kCliNeedsExport},
        // With no option of the command line, for the windows: only Qt's own.
        {{"--frobnicate"}, std::string("--frobnicate: ") + texts::kCliUnknown},
        {{"-export", out}, std::string("-export: ") + texts::kCliUnknown},
        {{"-style", "fusion", "-reverse", "stray"}, std::string("stray: ") + texts::kCliUnknown},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const Outcome r = Veltrin(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "veltrin: " + c.line + "\n");
    }
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"text.png"});
}

TEST_F(CommandLine, DeepViewsAreWrittenAsGivenAndDrawnDeepAgainFrom) {
    const std::string re = "-1.7490812690237096364375130651237816117835", im = "0.00000000000000000000000000014";
    const Outcome a = Veltrin({"--export", File("a.png"), "--size", "8x6", "--center", re + "," + im, "--radius",
                               "3.7E-45", "--limit", "40000", "--approx", "exact", "--kind", "julia", "--c",
                               "-0.7454300000000000000000000000000001,0.11301"});
    ASSERT_EQ(a.status, 0) << a.err;
    const auto pa = picture::ReadPngParamsFile(File("a.png")).params;
    ASSERT_TRUE(pa && pa->location);
    EXPECT_EQ(*pa->location, (Location{re, im, "3.7E-45", 1, "-0.7454300000000000000000000000000001", "0.11301"}));
    EXPECT_EQ(pa->limit, 40000);
    // --from keeps the location; --radius alone moves it, the centre stays.
    const Outcome b = Veltrin({"--from", File("a.png"), "--radius", "1e-50", "--export", File("b.png")});
    ASSERT_EQ(b.status, 0) << b.err;
    const auto pb = picture::ReadPngParamsFile(File("b.png")).params;
    ASSERT_TRUE(pb && pb->location);
    EXPECT_EQ(pb->location->re, re);
    EXPECT_EQ(pb->location->radius, "1e-50");
    EXPECT_EQ(pb->kind, FractalKind::JuliaSet);

    // A location file, and the options given with it before or after it.
    const std::string kfr = std::string(VELTRIN_TEST_DATA) + "/locations/flake.kfr";
    const Outcome c = Veltrin({"--limit", "500", "--location", kfr, "--size", "8x6", "--export", File("c.png")});
    ASSERT_EQ(c.status, 0) << c.err;
    const auto pc = picture::ReadPngParamsFile(File("c.png")).params;
    ASSERT_TRUE(pc && pc->location);
    EXPECT_EQ(pc->limit, 500);
    EXPECT_EQ(pc->kind, FractalKind::MandelbrotSet);
    EXPECT_EQ(pc->location->re.substr(0, 20), "-1.99996619445037030");

    // The smallest picture of a deep view is drawn deep too.
    const Outcome d = Veltrin({"--export", File("d.png"), "--size", "2x2", "--center", re + "," + im, "--radius",
                               "1e-40", "--limit", "300"});
    ASSERT_EQ(d.status, 0) << d.err;
    const auto pd = picture::ReadPngParamsFile(File("d.png")).params;
    ASSERT_TRUE(pd && pd->location);
    EXPECT_EQ(pd->location->radius, "1e-40");
}

TEST_F(CommandLine, ALocationThatDoublesResolveIsTheDoubleViewItDescribes) {
    // All three numbers are exact in binary, so the bounds below can be compared for equality.
    const Outcome a = Veltrin({"--export", File("a.png"), "--size", "64x48", "--center", "-0.5,0.25", "--radius",
                               "0.75", "--limit", "300"});
    ASSERT_EQ(a.status, 0) << a.err;
    const auto pa = picture::ReadPngParamsFile(File("a.png")).params;
    ASSERT_TRUE(pa);
    // An empty location means the view is stored as plain doubles, like one given by --view.
    EXPECT_FALSE(pa->location);
    const Bounds b = DoubleBounds({"-0.5", "0.25", "0.75", 1, {}, {}}, 64, 48);
    // The radius is half the view's height: 0.25 - 0.75 is -0.5, and 0.25 + 0.75 is 1.0. The width
    // follows from the picture's size, so its ends come from DoubleBounds.
    EXPECT_EQ(pa->yMin, -0.5);
    EXPECT_EQ(pa->yMax, 1.0);
    EXPECT_EQ(pa->xMin, b.xMin);
    EXPECT_EQ(pa->xMax, b.xMax);
    picture::PictureParams p = *pa;
    EXPECT_EQ(test::ReadPng(File("a.png")), test::LiteralPicture(p));
}

TEST_F(CommandLine, BadLocationsExitTwoWithOneLineNamingTheArgument) {
    test::TempDir inputs;
    // Writes an input file and returns its path. The stream is a temporary that closes at the end
    // of its statement, so the text is on disk on return; binary mode keeps the line ends as
    // given.
    auto file = [&](const std::string& name, const std::string& text) {
        std::ofstream(inputs.File(name), std::ios::binary) << text;
        return inputs.File(name);
    };
    // Complete but for the Zoom line, with CR LF line ends, so the refusal has to be about the key
    // and not about the line ends.
    const std::string missing = file("missing.kfr", "Re: 0\r\nIm: 0\r\nIterations: 100\r\n");
    const std::string twice = file("twice.kfr", "Re: 0\nIm: 0\nIm: 1\nZoom: 1\nIterations: 100\n");
    // The length is given because the text contains zero bytes, at the first of which a plain C
    // string would end. It starts with the byte order mark FF FE, followed by R, e and a colon of
    // two bytes each.
    const std::string utf16 = file("utf16.kfr", std::string("\xff\xfeR\0e\0:\0", 8));
    const std::string out = File("out.png");
    struct Case {
        std::vector<std::string> args;
        std::string line;
    };
    // The two tiny radii fail for different reasons: 1e-10001 is a readable number that lies too
    // deep, while the exponent of 1e-99999999999 is itself refused. A radius without a centre is
    // an error here, though together with --from it is accepted, since the picture then supplies
    // the centre.
    const Case cases[] = {
        {{"--center", "0,5", "--radius", "1"}, std::string("--center 0,5: ") + texts::kLocCentreRange},
        {{"--center", "x,0", "--radius", "1"}, std::string("--center x,0: ") + texts::kLocNotNumber},
        {{"--center", "0", "--radius", "1"}, std::string("--center 0: ") + texts::kCliBadCenter},
        {{"--center", "0,0", "--radius", "0"}, std::string("--radius 0: ") + texts::kLocRadiusRange},
        {{"--center", "0,0", "--radius", "-1e-5"}, std::string("--radius -1e-5: ") + texts::kLocRadiusRange},
        {{"--center", "0,0", "--radius", "NaN"}, std::string("--radius NaN: ") + texts::kLocNotNumber},
        {{"--center", "0,0", "--radius", "10.5"}, std::string("--radius 10.5: ") + texts::kLocRadiusRange},
        {{"--center", "0,0", "--radius", "1e-10001"}, std::string("--radius 1e-10001: ") + texts::kLocRadiusTooDeep},
        {{"--center", "0,0", "--radius", "1e-99999999999"}, std::string("--radius 1e-99999999999: ") + texts::kLocExponent},
        {{"--center", "0,0"}, std::string("--center 0,0: ") + texts::kCliCenterNeedsRadius},
        {{"--radius", "1e-9"}, std::string("--radius 1e-9: ") + texts::kCliRadiusNeedsCenter},
        {{"--center", "0,0", "--radius", "1", "--view", "-1,1,-1,1"}, std::string("--view -1,1,-1,1: ") + texts::kCliViewOrCenter},
        {{"--location", missing}, "--location " + missing + ": " + texts::kKfrMissing + "Zoom:"},
        {{"--location", twice}, "--location " + twice + ": " + texts::kKfrTwice + "Im:"},
        {{"--location", utf16}, "--location " + utf16 + ": " + texts::kKfrUtf16},
        {{"--location", inputs.File("none.kfr")}, "--location " + inputs.File("none.kfr") + ": " + std::strerror(ENOENT)},
        {{"--approx", "slow"}, std::string("--approx slow: ") + texts::kCliBadApprox},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // The export comes first in every case, so that the program works as a command line tool
        // and does not try to open its windows.
        std::vector<std::string> args = {"--export", out};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Outcome r = Veltrin(args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, "veltrin: " + c.line + "\n");
    }
    EXPECT_TRUE(dir.Names().empty());
}

TEST_F(CommandLine, TheWindowsWithNoDisplaySaySoAndPointToExport) {
    for (const auto& args : {std::vector<std::string>{}, std::vector<std::string>{"-style", "fusion"}}) {
        const Outcome r = Veltrin(args);
        EXPECT_EQ(r.status, 1);
        EXPECT_EQ(r.err, std::string("veltrin: ") + texts::kCliNoDisplay + "\n");
    }
}

// A display or platform that is named but cannot start says which, points to
// --export and ends with status 1, as having none does (never Qt's abort).
TEST_F(CommandLine, ADisplayOrPlatformThatCannotStartSaysWhichAndPointsToExport) {
    auto line = [](const char* where) {
        std::string text = texts::kCliDisplayFailed;
        text.replace(text.find("{where}"), 7, where);
        return std::string("veltrin: ") + text + "\n";
    };
    const struct {
        std::vector<std::string> args, env;
        const char* where;
    } cases[] = {
        {{}, {"DISPLAY=:65000"}, "the display :65000"},
        {{"-display", ":65001"}, {}, "the display :65001"},
        {{"-platform", "xcb"}, {}, "the platform xcb"},
        {{"-platform", "nonsense"}, {"DISPLAY=:65000"}, "the platform nonsense"},
        {{}, {"QT_QPA_PLATFORM=wayland"}, "the platform wayland"},
    };
    for (const auto& c : cases) {
        const Outcome r = Veltrin(c.args, "ulimit -c 0", c.env);
        EXPECT_EQ(r.status, 1) << c.where;
        EXPECT_EQ(r.err, line(c.where));
    }
}

// --save-location writes the view as a location file, alone or with the
// picture, replacing a file that is there; the picture drawn from it is the
// picture saved, at any depth.
TEST_F(CommandLine, ASavedLocationDrawsThePictureSaved) {
    const std::string kfr = File("view.kfr");
    {
        std::ofstream old(kfr);
        old << "an older file";
    }
    for (const char* radius : {"1.23456789e-3", "3.3333333333333333333333333e-40"}) {
        SCOPED_TRACE(radius);
        const std::vector<std::string> view = {"--center", "-1.74006238257933990522,0.02811509074181", "--radius",
                                               radius, "--size", "24x16", "--limit", "400", "--quiet"};
        std::vector<std::string> save = view;
        save.insert(save.end(), {"--save-location", kfr, "--export", File("a.png")});
        const Outcome saved = Veltrin(save);
        ASSERT_EQ(saved.status, 0) << saved.err;
        const std::string text = Slurp(kfr);
        EXPECT_EQ(text.rfind("Re: -1.74006238257933990522\r\nIm: 0.02811509074181\r\nZoom: ", 0), 0u) << text;
        const Outcome drawn = Veltrin({"--location", kfr, "--size", "24x16", "--quiet", "--export", File("b.png")});
        ASSERT_EQ(drawn.status, 0) << drawn.err;
        EXPECT_EQ(test::ReadPng(File("a.png")), test::ReadPng(File("b.png")));
    }
    // Alone: only the location.
    std::filesystem::remove(kfr);
    const Outcome alone = Veltrin({"--save-location", kfr, "--center", "0,0", "--radius", "2e-9", "--limit", "77"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(Slurp(kfr), "Re: 0\r\nIm: 0\r\nZoom: 1E9\r\nIterations: 77\r\n");
    // A Julia view is refused, and a folder cannot be written.
    const Outcome julia = Veltrin({"--save-location", kfr, "--kind", "julia"});
    EXPECT_EQ(julia.status, 2);
    EXPECT_EQ(julia.err, "veltrin: --save-location " + kfr + ": " + texts::kLocationJulia + "\n");
    const Outcome folder = Veltrin({"--save-location", dir.path.string()});
    EXPECT_EQ(folder.status, 1);
    EXPECT_EQ(folder.err, "veltrin: cannot write " + dir.path.string() + ": " + texts::kIsFolder + "\n");
}

// --limit auto draws at the limit the previews find from the floor (1000,
// or N of auto:N), recorded in the picture and the location file.
TEST_F(CommandLine, AnAutomaticLimitIsFoundFromPreviewsAndRecorded) {
    const std::vector<std::string> view = {"--center", "-0.7436438870371587,0.1318259042053", "--radius", "2e-5",
                                           "--size", "64x36", "--quiet", "--save-location", File("a.kfr"),
                                           "--export", File("a.png")};
    View v;
    v.location = Location{"-0.7436438870371587", "0.1318259042053", "2e-5", 1, {}, {}};
    v = Resolve(v, 64, 36);
    for (const auto& [arg, floor] : {std::pair{"auto", 1000}, std::pair{"auto:16", 16}}) {
        std::vector<std::string> args = view;
        args.insert(args.end(), {"--limit", arg});
        const Outcome r = Veltrin(args);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::int32_t limit = AutoLimitByPreview(v, 64, 36, floor, false, nullptr)->limit;
        EXPECT_EQ(picture::ReadPngParamsFile(File("a.png")).params->limit, limit) << arg;
        EXPECT_NE(Slurp(File("a.kfr")).find("\r\nIterations: " + std::to_string(limit) + "\r\n"), std::string::npos);
    }
    for (const char* bad : {"auto:0", "auto:", "autox"}) {
        const Outcome r = Veltrin({"--export", File("b.png"), "--limit", bad});
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.err, std::string("veltrin: --limit ") + bad + ": " + texts::kBadLimit + "\n");
    }
}

// A palette alone means 256 Colors; more threads than cores are one per core,
// without a word from the thread library.
TEST_F(CommandLine, APaletteAloneMeans256ColorsAndThreadsAreCapped) {
    const std::string ocean = std::string(VELTRIN_PALETTES_DIR) + "/ocean.pal";
    // Asks for far more threads than usual machines have cores; the empty error stream checked
    // below shows that nothing complains about it.
    const Outcome alone = Veltrin({"--export", File("a.png"), "--size", "40x40", "--palette", ocean, "--threads", "1024"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(alone.err, "");
    const Outcome explicitMode =
        Veltrin({"--export", File("b.png"), "--size", "40x40", "--palette", ocean, "--mode", "256"});
    EXPECT_EQ(explicitMode.status, 0) << explicitMode.err;
    // Read from the first picture, whose command line named no mode.
    EXPECT_EQ(picture::ReadPngParamsFile(File("a.png")).params->mode, ColorMode::Colors256);
    // The runs also differ in their thread counts, so this shows as well that the number of
    // threads does not change a pixel.
    EXPECT_EQ(test::ReadPng(File("a.png")), test::ReadPng(File("b.png")));
}

// A density alone means Smooth Colors and is written into the picture; a
// limit above 32767 counts in 32 bits, as the literal loop widened does.
TEST_F(CommandLine, DensityAndLimitsBeyondSixteenBits) {
    // No --mode is given, so the mode checked below follows from the density.
    const Outcome r = Veltrin({"--export", File("d.png"), "--size", "48x36", "--limit", "300", "--density", "5",
                               "--view", "-0.753,-0.737,0.096,0.108"});
    ASSERT_EQ(r.status, 0) << r.err;
    const picture::PictureParams p = *picture::ReadPngParamsFile(File("d.png")).params;
    EXPECT_EQ(p.mode, ColorMode::SmoothColors);
    EXPECT_EQ(p.density, 5);
    EXPECT_EQ(test::ReadPng(File("d.png")), test::LiteralPicture(p));
    picture::PictureParams at16 = p;
    at16.density = 16;
    // Shows that the density matters for this view. If 5 and 16 gave the same picture, the
    // comparison above would pass even with the option ignored.
    EXPECT_NE(test::LiteralPicture(p), test::LiteralPicture(at16));

    // --from keeps the density; another mode given with it drops it.
    ASSERT_EQ(Veltrin({"--from", File("d.png"), "--export", File("again.png")}).status, 0);
    EXPECT_EQ(picture::ReadPngParamsFile(File("again.png")).params->density, 5);
    ASSERT_EQ(Veltrin({"--from", File("d.png"), "--mode", "true", "--export", File("true.png")}).status, 0);
    // A density belongs to Smooth Colors, so under another mode the saved value goes back to the
    // default instead of staying 5.
    EXPECT_EQ(picture::ReadPngParamsFile(File("true.png")).params->density, kDefaultDensity);

    // Near the cusp at 1/4 orbits escape after tens of thousands of passes.
    for (const char* mode : {"true", "smooth"}) {
        // Only 72 pixels, because each may take up to 100000 passes and LiteralPicture draws them
        // all a second time. The view is tiny and lopsided, so --stretch is needed to keep it from
        // being widened away from the cusp.
        const Outcome wide = Veltrin({"--export", File("wide.png"), "--size", "12x6", "--limit", "100000", "--mode",
                                      mode, "--view", "0.25,0.2500001,-1e-5,1e-5", "--stretch"});
        ASSERT_EQ(wide.status, 0) << wide.err;
        const picture::PictureParams w = *picture::ReadPngParamsFile(File("wide.png")).params;
        EXPECT_EQ(w.limit, 100000);
        EXPECT_EQ(test::ReadPng(File("wide.png")), test::LiteralPicture(w)) << mode;
    }
}

TEST_F(CommandLine, WriteFailuresExitOneWithTheFileAndReasonAndLeaveNoFile) {
    {
        // An earlier file under the name of the export, 3 bytes long, to see whether a failed
        // write spoils it.
        std::ofstream old(File("big.bmp"));
        old << "old";
    }
    // A file size limit of 10 blocks: the BMP fails half way.
    const Outcome r = Veltrin({"--export", File("big.bmp"), "--size", "2000x2000", "--limit", "16"}, "ulimit -f 10");
    EXPECT_EQ(r.status, 1);
    // By default, passing the limit kills a process with SIGXFSZ, and Start resets that signal to
    // its default. To report EFBIG and exit with 1, the program has to deal with the signal
    // itself.
    EXPECT_EQ(r.err, "veltrin: cannot write " + File("big.bmp") + ": " + std::strerror(EFBIG) + "\n");
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"big.bmp"});
    // Still the 3 bytes of the old file: a failed export must not replace or shorten what was
    // there.
    EXPECT_EQ(test::ReadBytes(File("big.bmp")).size(), 3u);

    // The folder named no does not exist, and the program must report that and not create it.
    const Outcome missing = Veltrin({"--export", File("no/such.png")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.err, "veltrin: cannot write " + File("no/such.png") + ": " + std::strerror(ENOENT) + "\n");
}

// Waits until the condition holds, however long a busy machine takes; false
// when the program ended by itself first (it should not have, while the test
// waits to signal it).
bool WaitFor(pid_t pid, const std::function<bool()>& condition) {
    while (!condition()) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Closing the terminal, Ctrl+C, kill and the others each stop a large
// export at once, remove its partial file and end with 128 + the signal. The
// waits are for conditions, however long a busy machine takes to get there;
// a picture of 40000 x 40000 takes minutes even on every core of a fast
// machine, so ending within seconds of the signal is ending at once.
TEST_F(CommandLine, EndingSignalsStopAtOnceAndLeaveNoPartialFile) {
    // The partial file is there: the render is under way.
    const auto underWay = [this] { return !dir.Names().empty(); };
    const std::vector<std::string> poster = {"--export", File("poster.png"), "--size", "40000x40000"};
    for (const int sig : {SIGHUP, SIGINT, SIGTERM, SIGQUIT, SIGPIPE, SIGALRM, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(strsignal(sig));
        test::TempDir io;
        const pid_t pid = Start(poster, io);
        ASSERT_TRUE(WaitFor(pid, underWay)) << Slurp(io.File("stderr"));
        kill(pid, sig);
        const auto t1 = std::chrono::steady_clock::now();
        const Outcome r = Finish(pid, io);
        EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(20));
        EXPECT_EQ(r.status, 128 + sig);
        EXPECT_EQ(r.err, std::string("veltrin: ") + texts::kCliInterrupted + "\n");
        EXPECT_TRUE(dir.Names().empty());
    }

    // Started under nohup, the program stays deaf to the terminal closing:
    // it is still at work after the hang-up has been delivered and handled
    // (a hang-up that ended it would end it before the interrupt is sent).
    test::TempDir io;
    const pid_t pid = Start(poster, io, "trap '' HUP");
    ASSERT_TRUE(WaitFor(pid, underWay));
    kill(pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    kill(pid, SIGINT);
    EXPECT_EQ(Finish(pid, io).status, 128 + SIGINT);
    EXPECT_TRUE(dir.Names().empty());

    // An animation keeps the frames it finished, and its line says so: it is
    // signalled once its first frame is in place and the second under way.
    // More frames than it could draw before the test gets to signal it.
    test::TempDir frames;
    const pid_t anim = Start({"--export", File("J.png"), "--kind", "julia", "--frames", "5000", "--step", "0.00001",
                              "--size", "800x800"},
                             frames);
    const auto secondUnderWay = [this] {
        const auto names = dir.Names();
        return std::find(names.begin(), names.end(), "J01.png") != names.end() && names.size() >= 2;
    };
    ASSERT_TRUE(WaitFor(anim, secondUnderWay)) << Slurp(frames.File("stderr"));
    kill(anim, SIGTERM);
    const Outcome ended = Finish(anim, frames);
    EXPECT_EQ(ended.status, 128 + SIGTERM);
    EXPECT_EQ(ended.err, std::string("veltrin: ") + texts::kCliInterruptedFramesKept + "\n");
    const auto left = dir.Names();
    EXPECT_FALSE(left.empty());
    for (const std::string& name : left) EXPECT_TRUE(std::regex_match(name, std::regex("J[0-9]{2,}\\.png"))) << name;
}

TEST_F(CommandLine, CtrlCStopsADeepReferenceAtOnceAndLeavesNoFile) {
    test::TempDir io;
    // Inside the main cardioid the reference never escapes nor comes back
    // near 0: two billion iterations at thousands of bits, hours of work;
    // ending within seconds of the signal is ending at once.
    const pid_t pid = Start({"--export", File("deep.png"), "--size", "64x48", "--center", "-0.1,0.1", "--radius",
                             "1e-2000", "--limit", "2000000000", "--approx", "exact"},
                            io);
    ASSERT_TRUE(WaitFor(pid, [this] { return !dir.Names().empty(); }));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // well into the reference
    kill(pid, SIGINT);
    const auto t1 = std::chrono::steady_clock::now();
    const Outcome r = Finish(pid, io);
    EXPECT_LT(std::chrono::steady_clock::now() - t1, std::chrono::seconds(20));
    EXPECT_EQ(r.status, 128 + SIGINT);
    EXPECT_EQ(r.err, std::string("veltrin: ") + texts::kCliInterrupted + "\n");
    EXPECT_TRUE(dir.Names().empty());
}

// A folder gets the words the windows use; a link is written through, and
// stays a link.
TEST_F(CommandLine, AFolderIsCalledAFolderAndALinkIsWrittenThrough) {
    std::filesystem::create_directories(dir.path / "folder.png");
    std::filesystem::create_directories(dir.path / "folder.bmp");
    const std::string folder = File("folder.png");
    // With a picture's extension or none.
    for (const std::string& f : {folder, dir.path.string()}) {
        const Outcome out = Veltrin({"--export", f, "--size", "8x8"});
        EXPECT_EQ(out.status, 1);
        EXPECT_EQ(out.err, "veltrin: cannot write " + f + ": " + texts::kIsFolder + "\n");
    }
    const Outcome from = Veltrin({"--export", File("a.png"), "--from", folder});
    EXPECT_EQ(from.err, "veltrin: --from " + folder + ": " + texts::kIsFolder + "\n");
    const Outcome palette = Veltrin({"--export", File("a.png"), "--palette", File("folder.bmp")});
    EXPECT_EQ(palette.err, "veltrin: --palette " + File("folder.bmp") + ": " + texts::kIsFolder + "\n");

    std::filesystem::create_directories(dir.path / "real");
    std::filesystem::create_symlink("real/pic.png", dir.path / "link.png");
    for (const char* name : {"link.png", "direct.png"}) {
        const Outcome r = Veltrin({"--export", File(name), "--size", "16x12", "--limit", "50"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    EXPECT_TRUE(std::filesystem::is_symlink(dir.path / "link.png"));
    EXPECT_EQ(test::ReadBytes(File("real/pic.png")), test::ReadBytes(File("direct.png")));
}

// The Julia view of --help's example is the start-up view of its constant:
// the view is in the plane shifted by c.
TEST_F(CommandLine, TheHelpsJuliaViewExampleIsTheStartUpViewOfItsConstant) {
    // A named copy, because the matches in m point into this string and must not outlive it.
    const std::string help = texts::kCliHelp;
    std::smatch m;
    // Takes the constant and the view from the help text itself, so changing the example there
    // changes what is tested. Fatal, since without a match there is nothing to run.
    ASSERT_TRUE(std::regex_search(help, m, std::regex(R"(--c (\S+) it is\s+--view (\S+))")));
    const Outcome given = Veltrin({"--export", File("given.png"), "--kind", "julia", "--c", m[1], "--view", m[2],
                                   "--size", "48x48", "--limit", "64"});
    const Outcome startUp =
        Veltrin({"--export", File("start.png"), "--kind", "julia", "--c", m[1], "--size", "48x48", "--limit", "64"});
    ASSERT_EQ(given.status, 0) << given.err;
    ASSERT_EQ(startUp.status, 0) << startUp.err;
    const auto a = picture::ReadPngParamsFile(File("given.png")).params;
    const auto b = picture::ReadPngParamsFile(File("start.png")).params;
    ASSERT_TRUE(a && b);
    // Compared within a few units in the last place: the help gives the view as decimals, while
    // the start-up view is computed from the constant.
    EXPECT_DOUBLE_EQ(a->xMin, b->xMin);
    EXPECT_DOUBLE_EQ(a->xMax, b->xMax);
    EXPECT_DOUBLE_EQ(a->yMin, b->yMin);
    EXPECT_DOUBLE_EQ(a->yMax, b->yMax);
}

// Every option of --help is in the man page, and the other way round.
TEST(CommandLineHelp, HelpVersionAndTheManPageAgree) {
    const Outcome help = Veltrin({"--help"});
    EXPECT_EQ(help.status, 0);
    // The defaults it names are the start-up picture's, filled in.
    EXPECT_EQ(help.out.find('{'), std::string::npos);
    EXPECT_NE(help.out.find("the Julia constant (-0.74543,0.11301)\n"), std::string::npos);
    EXPECT_NE(help.out.find("1 to 2147483647 (2048)\n"), std::string::npos);
    const Outcome version = Veltrin({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, std::string("veltrin ") + VELTRIN_VERSION + "\n");

    auto options = [](const std::string& text) {
        std::set<std::string> found;
        const std::regex option(R"(--[a-z]+(-[a-z]+)*)");
        for (std::sregex_iterator i(text.begin(), text.end(), option), end; i != end; ++i) found.insert(i->str());
        return found;
    };
    // The man page writes the dashes of options as \-\-.
    std::string man = Slurp(VELTRIN_MANPAGE);
    man = std::regex_replace(man, std::regex(R"(\\-)"), "-");
    EXPECT_EQ(options(man), options(help.out));
    EXPECT_NE(man.find(VELTRIN_VERSION), std::string::npos);
    // Each exit status of --help is explained in the man page.
    for (const char* status : {"0", "1", "2", "3", "130"})
        EXPECT_NE(man.find(std::string(".B ") + status), std::string::npos) << status;
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// The colouring options: an automatic density is settled before the picture
// is written and the file holds it; --mode distance takes the shading's
// options; --from restores all of them and another mode drops the shading.
TEST_F(CommandLine, TransferAutoDensityDistanceAndSamples) {
    const Outcome r = Veltrin({"--export", File("auto.png"), "--size", "48x36", "--limit", "300", "--transfer", "log",
                               "--density", "auto", "--view", "-0.753,-0.737,0.096,0.108"});
    ASSERT_EQ(r.status, 0) << r.err;
    const picture::PictureParams p = *picture::ReadPngParamsFile(File("auto.png")).params;
    EXPECT_EQ(p.mode, ColorMode::SmoothColors);  // a transfer or density alone means Smooth Colors
    EXPECT_EQ(p.transfer, Transfer::Log);
    EXPECT_TRUE(DensityInRange(p.density));
    EXPECT_NE(p.density, kDefaultDensity);
    EXPECT_EQ(test::ReadPng(File("auto.png")), test::LiteralPicture(p));  // drawn with the density it holds

    const Outcome d = Veltrin({"--export", File("de.png"), "--size", "48x36", "--limit", "300", "--mode", "distance",
                               "--depth", "7.5", "--shade", "0", "--samples", "2"});
    ASSERT_EQ(d.status, 0) << d.err;
    const picture::PictureParams q = *picture::ReadPngParamsFile(File("de.png")).params;
    EXPECT_TRUE(q.distance);
    EXPECT_EQ(q.depth, 7.5);
    EXPECT_EQ(q.shade, 0);
    EXPECT_EQ(q.samples, 2);
    ASSERT_EQ(Veltrin({"--from", File("de.png"), "--export", File("again.png")}).status, 0);
    EXPECT_EQ(test::ReadPng(File("again.png")), test::ReadPng(File("de.png")));
    ASSERT_EQ(Veltrin({"--from", File("de.png"), "--mode", "true", "--export", File("true.png")}).status, 0);
    const picture::PictureParams t = *picture::ReadPngParamsFile(File("true.png")).params;
    EXPECT_FALSE(t.distance);
    EXPECT_EQ(t.density, kDefaultDensity);

    // A deep view takes samples too.
    const Outcome deep = Veltrin({"--export", File("deep.png"), "--center", "-1.75,0", "--radius", "1e-30",
                                  "--size", "16x12", "--limit", "500", "--samples", "2"});
    EXPECT_EQ(deep.status, 0) << deep.err;
    EXPECT_EQ(picture::ReadPngParamsFile(File("deep.png")).params->samples, 2);
}

}  // namespace
}  // namespace veltrin

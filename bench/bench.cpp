// veltrin-bench: renders fixed scenes through the real main window, render
// window and render loop on the offscreen platform, and compares each with
// the literal one-pixel-at-a-time loop run in the same process.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QLocale>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <sys/resource.h>
#include <thread>
#include <tuple>
#include <vector>

#include "deep/DeepOracle.h"
#include "deep/DeepPicture.h"
#include "engine/Coloring.h"
#include "engine/DeepRender.h"
#include "engine/EngineState.h"
#include "engine/Kernels.h"
#include "engine/ReferencePicture.h"
#include "engine/View.h"
#include "platform/Colors.h"
#include "platform/LocaleNumbers.h"
#include "platform/QtServices.h"
#include "picture/LocationFile.h"
#include "picture/PictureFile.h"
#include "texts/Texts.h"
#include "ui/main/AnimationRun.h"
#include "ui/main/FracWindow.h"
#include "video/Frame.h"
#include "video/FrameQueue.h"
#include "video/Plan.h"
#include "video/PlanFile.h"
#include "video/VideoFile.h"
#include "video/WorkFolder.h"

namespace {

using namespace veltrin;

// Answers every message by itself: OK, and No to the zoom question so a
// view set by the bench is kept.
class SilentMessages : public platform::MessageService {
public:
    int Show(const QString&, texts::MessageStyle style) override { return style == texts::MessageStyle::YesNo ? texts::kResultNo : texts::kResultOk; }
};

struct Scene {
    std::string name;
    // Its bounds are the kind's start-up view unless viewGiven; then the
    // window is set to them, else it resets to its own.
    View view;
    bool viewGiven = false;
    int width = 800, height = 600;
    ColorMode mode = ColorMode::TrueColors;
    int frames = 0;  // > 0: Create Animation
    bool exportPng = false;  // exported to a PNG file instead of drawn in the window
    std::string kfr;         // a deep scene: its location file, exported to PNG by the deep engine
    bool oracleCrop = true;  // a deep scene checked against the MPFR loop over 8 x 8 pixels
    int samples = 1;         // exports: N x N samples a pixel
    bool distance = false;   // exports: distance shading (depth auto)
};

using Image = PackedPicture;

picture::PictureParams ExportParams(const Scene& sc) {
    picture::PictureParams p;
    static_cast<View&>(p) = sc.view;
    p.mode = sc.mode;
    p.width = sc.width;
    p.height = sc.height;
    p.samples = sc.samples;
    p.distance = sc.distance;
    return p;
}

// One export of the whole picture to a PNG file, file written and renamed in.
double RunExport(const picture::PictureParams& p, const QString& file, int threads) {
    // The time covers the whole export call, from rendering to the finished file. A failed export
    // ends the program with status 1, because its time and its picture would be of no use to the
    // caller.
    QElapsedTimer t;
    t.start();
    picture::RenderOptions o;
    o.threads = threads;
    const auto r = picture::ExportPicture(p, file.toStdString(), picture::PictureFormat::Png, o);
    const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (!r.Ok()) {
        std::fprintf(stderr, "veltrin-bench: export failed: %s\n", r.error.c_str());
        std::exit(1);
    }
    return ms;
}

// Copies the surface row by row with x running fastest. The oracle's pictures are compared with
// this one by ==, so order and size both matter.
Image FromWindow(const ui::RenderWindow& r) {
    Image img{r.SurfaceWidth(), r.SurfaceHeight(), {}};
    // The width is widened before the multiplication, so the product is formed in size_t and not
    // in int.
    img.pixels.reserve(static_cast<std::size_t>(img.width) * img.height);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) img.pixels.push_back(r.PixelAt(x, y));
    return img;
}

// A file that cannot be read gives a null QImage of size 0 x 0, and so an empty picture here. That
// never equals a drawn one, so a missing frame shows up as identical=no.
Image FromQImage(const QImage& q) {
    Image img{q.width(), q.height(), {}};
    for (int y = 0; y < q.height(); ++y)
        for (int x = 0; x < q.width(); ++x) img.pixels.push_back(platform::FromQRgb(q.pixel(x, y)));
    return img;
}

// The new QImage starts with undefined contents, which is fine because the loops write every
// pixel. It is used only for the oracle's frames, inside the oracle's timed part.
QImage ToQImage(const Image& img) {
    QImage q(img.width, img.height, QImage::Format_RGB32);
    for (int y = 0; y < img.height; ++y)
        for (int x = 0; x < img.width; ++x) q.setPixel(x, y, platform::ToQRgb(img.At(x, y)));
    return q;
}

// Sets the main window's options and fields for a scene through its port,
// as a command would; the animation's fields through the window's own.
void SetUp(ui::FracWindow& w, EngineState& s, const Scene& sc) {
    ui::WindowPort& port = w;
    port.SelectKind(sc.view.kind);
    port.SelectMode(sc.mode);
    // Any palette will do: the one in the state, which the oracle reads.
    if (sc.mode == ColorMode::Colors256) port.SetPalette(ColorsOf(s.palette256), QStringLiteral("ramp"));
    port.SetLimitText(QString::number(sc.view.limit));
    port.ChooseResolution(sc.width, sc.height);
    port.SetConstantTexts(platform::NumberText(sc.view.cx), platform::NumberText(sc.view.cy));
    if (sc.viewGiven) {
        // Starts from the window's current view and replaces only the four bounds, so the kind,
        // limit and constant entered above are not overwritten by the scene's own copy. This is
        // why it comes after those calls.
        View v = port.CurrentView();
        v.xMin = sc.view.xMin;
        v.xMax = sc.view.xMax;
        v.yMin = sc.view.yMin;
        v.yMax = sc.view.yMax;
        port.SelectView(v);
        s.zoomReset = false;  // and the question is answered No
    } else {
        s.zoomReset = true;
    }
    // The base name "Frame" must match the one RunReal passes to FrameFile, or the frames would
    // not be found when they are read back.
    if (sc.frames > 0) w.SetAnimationTexts(QString::number(sc.frames), QStringLiteral("Frame"));
}

// What one run hands to the comparison. The time covers only the Draw or CreateAnimation call, not
// the setup or the reading back of pixels.
struct RunResult {
    double ms = 0;
    std::vector<Image> pictures;  // the render window's, or every frame written
    // As prepared, for the oracle.
    ReferenceView view;
    Palettes palettes;
};

// One main window and its render window for all the runs of a scene, as a
// user pressing Draw again and again would have.
struct Session {
    // Declared before the window on purpose: the window is built on *state, and members are
    // destroyed in reverse order, so the state outlives the window that refers to it.
    std::unique_ptr<EngineState> state = std::make_unique<EngineState>();
    std::unique_ptr<ui::FracWindow> window;
    Session(platform::Services services, int threads)
        : window(std::make_unique<ui::FracWindow>(*state, services)) {
        window->SetRenderThreads(threads);
    }
    ~Session() { window->close(); }
};

// Sets the scene up, times one drawing and collects its pictures. The results are read straight
// after the timed call, so Draw and CreateAnimation must have finished their work when they
// return.
RunResult RunReal(Session& ses, const Scene& sc, const QString& frameDir) {
    EngineState& s = *ses.state;
    ui::FracWindow& w = *ses.window;
    s.startDir = frameDir.toStdString();
    SetUp(w, s, sc);
    // Handles the events that the setup queued, so that they are not counted in the measured time.
    QApplication::processEvents();
    QElapsedTimer t;
    t.start();
    if (sc.frames > 0) {
        w.CreateAnimation();
    } else {
        w.Draw();
    }
    RunResult r;
    r.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
    if (sc.frames > 0) {
        // Frames are numbered from 1: with 20 frames this reads numbers 1 to 20, and the oracle's
        // list in main is filled in the same order.
        for (int i = 1; i <= sc.frames; ++i) {
            r.pictures.push_back(FromQImage(QImage(ui::FrameFile(frameDir, QStringLiteral("Frame"), i).path)));
        }
    } else {
        r.pictures.push_back(FromWindow(*w.Render()));
    }
    // Taken from the state after the run and not from the scene, so the oracle recomputes the view
    // and size the window really used, including a start-up view it reset to by itself.
    r.view = ReferenceView{View::Of(s, sc.view.kind), s.resWidth, s.resHeight, false};
    r.palettes = Palettes::Of(s);
    return r;
}

// A deep scene's location, read from its .kfr file.
View DeepSceneView(const Scene& sc) {
    // The directory is a macro that must expand to a string literal, and a scene names only the
    // file in it. An unreadable location ends the program with status 1, since nothing could be
    // rendered.
    const std::string path = std::string(VELTRIN_BENCH_LOCATIONS) + "/" + sc.kfr;
    const picture::KfrResult k = picture::ReadKfrFile(path);
    if (!k.location) {
        std::fprintf(stderr, "veltrin-bench: %s: %s\n", path.c_str(), k.error.c_str());
        std::exit(1);
    }
    View v;
    v.location = k.location;
    v.limit = k.limit;
    return v;
}

double Median(std::vector<double> v);

double SecondsSince(const std::chrono::steady_clock::time_point& t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

// The zoom video scene: a dive at 640 x 360, 60 fps, one octave a second,
// from radius 2 into flake.kfr's centre at 1e-30 under its limit, the strips'
// limits automatic, encoded to FFV1 (while the next frame is assembled, as
// the command does: encode_s is the time the frames waited for the encoder,
// dive_s the wall time of it all); against rendering every frame directly
// with the same engine and threads, measured on every 60th frame and scaled.
bool RunVideoScene(const QString& dirPath, int threads) {
    Scene flake;
    flake.kfr = "flake.kfr";
    const View target = DeepSceneView(flake);
    video::DiveSettings s;
    s.re = target.location->re;
    s.im = target.location->im;
    s.radius = "1e-30";
    s.limit = target.limit;
    s.width = 640;
    s.height = 360;
    s.fps = 60;
    s.speed = 1;
    s.samples = 1;  // as the direct frames, which take one sample a pixel
    s.colouring = "smooth:" + std::to_string(kDefaultDensity);
    const std::string work = QDir(dirPath).filePath(QStringLiteral("dive.parts")).toStdString();
    const std::atomic<bool> never{false};
    video::Plan plan;
    auto t = std::chrono::steady_clock::now();
    video::Outcome o = video::WritePlan(s, work, false, never, {}, &plan);
    const double referenceS = SecondsSince(t);
    t = std::chrono::steady_clock::now();
    if (o.status == 0) o = video::RenderStrips(work, std::nullopt, threads, never, {});
    const double stripsS = SecondsSince(t);
    if (o.status != 0) {
        std::fprintf(stderr, "veltrin-bench: dive failed: %s\n", o.message.c_str());
        return false;
    }
    video::VideoSpec req;
    req.path = QDir(dirPath).filePath(QStringLiteral("dive.mkv")).toStdString();
    req.format = video::VideoFormat::Mkv;
    req.width = s.width;
    req.height = s.height;
    req.fps = s.fps;
    req.ffmpeg = video::FindFfmpeg();
    if (req.ffmpeg.empty()) {
        std::fprintf(stderr, "veltrin-bench: scene V needs ffmpeg\n");
        return false;
    }
    video::FrameAssembler frames(plan, work, video::StripPartHash(plan.strip), video::DiveColouring{}, threads);
    video::VideoWriter writer;
    std::string error;
    // As the command makes a video: the encoder takes frame k while frame
    // k + 1 is assembled. encode_s is the time the frames waited for it.
    double assembleS = 0, encodeS = 0;
    const auto framesStart = std::chrono::steady_clock::now();
    bool ok = writer.Open(req, error);
    {
        video::FrameQueue queue(writer);
        std::vector<std::uint8_t> rgb;
        for (std::int64_t k = 0; ok && k < frames.Frames(); ++k) {
            t = std::chrono::steady_clock::now();
            ok = frames.Assemble(k, rgb, error);
            assembleS += SecondsSince(t);
            t = std::chrono::steady_clock::now();
            ok = ok && queue.Push(k, rgb, error);
            encodeS += SecondsSince(t);
        }
        t = std::chrono::steady_clock::now();
        ok = ok && queue.Drain(error);
        queue.Stop();
    }
    ok = ok && writer.Finish(error);
    encodeS += SecondsSince(t);
    const double framesS = SecondsSince(framesStart);
    if (!ok) {
        std::fprintf(stderr, "veltrin-bench: video failed: %s\n", error.c_str());
        return false;
    }
    // Every 60th frame rendered directly, as an export of its own view.
    const std::string still = QDir(dirPath).filePath(QStringLiteral("frame.png")).toStdString();
    double directS = 0;
    std::int64_t sampled = 0;
    for (std::int64_t k = 0; k < frames.Frames(); k += 60, ++sampled) {
        View v = target;
        v.location->radius = plan.frame.frameRadii[static_cast<std::size_t>(k)];
        picture::PictureParams p;
        static_cast<View&>(p) = v;
        p.mode = ColorMode::SmoothColors;
        p.width = s.width;
        p.height = s.height;
        picture::RenderOptions ro;
        ro.threads = threads;
        ro.deep = DeepJobOf(v, FractalKind::MandelbrotSet, s.width, s.height, false);
        t = std::chrono::steady_clock::now();
        const auto res = picture::ExportPicture(p, still, picture::PictureFormat::Png, ro);
        directS += SecondsSince(t);
        if (!res.Ok()) {
            std::fprintf(stderr, "veltrin-bench: direct frame failed: %s\n", res.error.c_str());
            return false;
        }
    }
    const double directAll = directS / static_cast<double>(sampled) * static_cast<double>(frames.Frames());
    const double dive = referenceS + stripsS + framesS;
    const double texels = static_cast<double>(plan.strip.strips) * plan.strip.columns * plan.strip.rows;
    const double pixels = static_cast<double>(frames.Frames()) * s.width * s.height;
    std::printf("scene=V threads=%d frames=%lld strips=%d reference_s=%.2f strips_s=%.2f assemble_s=%.2f "
                "encode_s=%.2f dive_s=%.2f texels_per_pixel=%.4f direct_s=%.1f direct_frames=%lld speedup=%.1f\n",
                threads, static_cast<long long>(frames.Frames()), plan.strip.strips, referenceS, stripsS, assembleS,
                encodeS, dive, texels / pixels, directAll, static_cast<long long>(sampled), directAll / dive);
    std::fflush(stdout);
    return true;
}

// A deep scene: the whole PNG export by the deep engine (the default,
// approximating setting), then one instrumented pass for the stages, and the
// exact setting's counts over the 8 x 8 pixels at the centre against the MPFR
// loop.
bool RunDeepScene(const Scene& sc, const QString& dirPath, int threads, int runs) {
    const View view = DeepSceneView(sc);
    picture::PictureParams p;
    static_cast<View&>(p) = view;
    p.mode = sc.mode;
    p.width = sc.width;
    p.height = sc.height;
    p.samples = sc.samples;
    p.distance = sc.distance;
    const QString file = QDir(dirPath).filePath(QStringLiteral("deep.png"));
    std::vector<double> wall;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        picture::RenderOptions o;
        o.threads = threads;
        o.deep = DeepJobOf(view, FractalKind::MandelbrotSet, sc.width, sc.height, false);
        const auto res = picture::ExportPicture(p, file.toStdString(), picture::PictureFormat::Png, o);
        wall.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        if (!res.Ok()) {
            std::fprintf(stderr, "veltrin-bench: deep export failed: %s\n", res.error.c_str());
            std::exit(1);
        }
    }
    // The stages of one render, timed apart.
    const DeepJob job = DeepJobOf(view, FractalKind::MandelbrotSet, sc.width, sc.height, false);
    const std::atomic<bool> never{false};
    const auto pic = PrepareDeep(job, never);
    std::atomic<long long> iterations{0}, steps{0};
    QElapsedTimer t;
    t.start();
    std::atomic<int> nextRow{0};
    auto work = [&] {
        std::vector<std::int32_t> counts(static_cast<std::size_t>(sc.width));
        for (int row; (row = nextRow.fetch_add(1)) < sc.height;) {
            std::int64_t st = 0;
            pic->CountRow(row, 0, sc.width, counts.data(), nullptr, &st);
            long long sum = 0;
            for (std::int32_t n : counts) sum += n;
            iterations += sum;
            steps += st;
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < threads; ++i) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
    const double pixelMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
    const DeepStats stats = pic->Stats();
    std::string identical = "skipped";
    double oracleMs = 0;
    std::atomic<int> illConditioned{0};
    if (sc.oracleCrop) {
        DeepJob exact = job;
        exact.exact = true;
        const auto epic = PrepareDeep(exact, never);
        const int c0 = sc.width / 2 - 4, r0 = sc.height / 2 - 4;
        std::vector<std::int32_t> mine(64);
        for (int r = 0; r < 8; ++r) epic->CountRow(r0 + r, c0, c0 + 8, mine.data() + 8 * r, nullptr);
        QElapsedTimer ot;
        ot.start();
        const std::vector<std::int32_t> want = deep::OracleCrop(exact, c0, r0, 8, 8, threads);
        oracleMs = static_cast<double>(ot.nsecsElapsed()) / 1e6;
        // A pixel whose count the loop itself changes at more bits or under
        // a millionth of a pixel's move has no one true count to match.
        std::vector<int> differ;
        for (int k = 0; k < 64; ++k) {
            if (mine[static_cast<std::size_t>(k)] != want[static_cast<std::size_t>(k)]) differ.push_back(k);
        }
        std::atomic<int> next{0}, sound{0};
        auto judge = [&] {
            for (int i; (i = next.fetch_add(1)) < static_cast<int>(differ.size());) {
                const int k = differ[static_cast<std::size_t>(i)];
                if (deep::IllConditioned(exact, c0 + k % 8, r0 + k / 8, want[static_cast<std::size_t>(k)])) {
                    ++illConditioned;
                } else {
                    ++sound;
                }
            }
        };
        std::vector<std::thread> judges;
        for (int i = 1; i < std::min<int>(threads, static_cast<int>(differ.size())); ++i) judges.emplace_back(judge);
        judge();
        for (auto& th : judges) th.join();
        identical = sound == 0 ? "yes" : "no";
    }
    const double w = Median(wall);
    const double pixels = static_cast<double>(sc.width) * sc.height;
    std::printf("scene=%s threads=%d wall_ms=%.1f oracle_ms=%.1f identical=%s ill_conditioned=%d mpix_per_s=%.1f "
                "giter_per_s=%.2f reference_ms=%.1f reference_iterations=%lld table_ms=%.1f table_entries=%lld pixel_ms=%.1f "
                "steps_per_pixel=%.1f\n",
                sc.name.c_str(), threads, w, oracleMs, identical.c_str(), illConditioned.load(), pixels / (w / 1000) / 1e6,
                static_cast<double>(iterations) / (pixelMs / 1000) / 1e9, stats.referenceSeconds * 1000,
                static_cast<long long>(stats.referenceIterations), stats.tableSeconds * 1000,
                static_cast<long long>(stats.tableEntries), pixelMs, static_cast<double>(steps) / pixels);
    std::fflush(stdout);
    return identical != "no";
}

// Takes a copy because it sorts. With an even count it returns the upper of the two middle values,
// so 1, 2, 3, 4 gives 3; an empty list gives 0.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

struct Options {
    std::vector<Scene> scenes;
    // 0 stands for the number of hardware threads, which main fills in.
    int threads = 0;
    int runs = 5;
};

[[noreturn]] void Usage(const char* why) {
    std::fprintf(stderr,
                 "veltrin-bench: %s\n"
                 "usage: veltrin-bench [--scene M|J|S|A|E|D1|D2|D3|D4|D5|V|all] [--threads N] [--runs N] [--samples N]\n"
                 "                     [--distance]\n"
                 "       veltrin-bench --kind mandelbrot|julia [--size WxH] [--limit N] [--view xMin,xMax,yMin,yMax]\n"
                 "                     [--c cx,cy] [--mode bw|banded|folded|256|true|smooth] [--threads N] [--runs N]\n",
                 why);
    std::exit(2);
}

std::vector<double> Numbers(const char* text, std::size_t count) {
    std::vector<double> v;
    std::string t(text);
    std::size_t pos = 0;
    // The test is <= so that a trailing comma is noticed: in "1,2," the last pass starts at the
    // end of the text, finds an empty part and is refused. An empty text is refused in the same
    // way.
    while (pos <= t.size()) {
        const std::size_t comma = t.find(',', pos);
        const std::string part = t.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        char* end = nullptr;
        const double d = std::strtod(part.c_str(), &end);
        if (part.empty() || *end != '\0') Usage("bad number list");
        v.push_back(d);
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    if (v.size() != count) Usage("wrong count of numbers");
    return v;
}

Options Parse(int argc, char** argv) {
    Options o;
    std::string which = "all";
    bool custom = false;
    Scene c;
    c.name = "custom";
    int samples = 1;
    bool distance = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto next = [&]() -> const char* {
            if (i + 1 >= argc) Usage(("missing value after " + a).c_str());
            return argv[++i];
        };
        if (a == "--scene") which = next();
        else if (a == "--threads") o.threads = std::atoi(next());
        else if (a == "--runs") o.runs = std::max(1, std::atoi(next()));
        else if (a == "--samples") samples = std::clamp(std::atoi(next()), 1, 8);
        else if (a == "--distance") distance = true;
        else if (a == "--kind") {
            custom = true;
            const std::string k = next();
            if (k == "mandelbrot") c.view.kind = FractalKind::MandelbrotSet;
            else if (k == "julia") c.view.kind = FractalKind::JuliaSet;
            else Usage("kind is mandelbrot or julia");
        } else if (a == "--size") {
            custom = true;
            const auto size = picture::ParseSize(next());
            if (!size || size->first < 1 || size->second < 1 || size->first > 4096 || size->second > 4096)
                Usage("size is WxH");
            std::tie(c.width, c.height) = *size;
        } else if (a == "--limit") {
            custom = true;
            c.view.limit = std::atoi(next());
        } else if (a == "--view") {
            custom = true;
            const auto v = Numbers(next(), 4);
            c.view.xMin = v[0];
            c.view.xMax = v[1];
            c.view.yMin = v[2];
            c.view.yMax = v[3];
            c.viewGiven = true;
        } else if (a == "--c") {
            custom = true;
            const auto v = Numbers(next(), 2);
            c.view.cx = v[0];
            c.view.cy = v[1];
        } else if (a == "--mode") {
            custom = true;
            // The names of the command line and of the pictures' parameters.
            const std::optional<ColorMode> m = picture::ModeFromText(next());
            if (!m) Usage(texts::kBadMode);
            c.mode = *m;
        } else {
            Usage(("unknown option " + a).c_str());
        }
    }
    // The kind's start-up view, with the constant given.
    auto start = [](Scene& sc) {
        if (!sc.viewGiven) ResetView(sc.view);
    };
    if (custom) {
        start(c);
        o.scenes.push_back(c);
        return o;
    }
    Scene m, j, s, an, e;
    m.name = "M";
    j.name = "J";
    j.view.kind = FractalKind::JuliaSet;
    s.name = "S";
    s.view.xMin = -0.7530;
    s.view.xMax = -0.7370;
    s.view.yMin = 0.0960;
    s.view.yMax = 0.1080;
    s.viewGiven = true;
    an.name = "A";
    an.view.kind = FractalKind::JuliaSet;
    an.width = 320;
    an.height = 240;
    an.frames = 20;
    e.name = "E";
    e.view = s.view;
    e.viewGiven = true;
    e.width = 3840;
    e.height = 2160;
    e.view.limit = 4096;
    e.exportPng = true;
    for (Scene* sc : {&m, &j, &s, &an, &e}) start(*sc);
    // Deep scenes: published locations at 640 x 360 in Smooth Colors.
    Scene d1, d2, d3, d4, d5;
    d1.name = "D1";
    d1.kfr = "flake.kfr";
    d2.name = "D2";
    d2.kfr = "e1000.kfr";
    d3.name = "D3";
    d3.kfr = "l433.kfr";
    d3.oracleCrop = false;  // its pixels take the MPFR loop about 36 s each
    d4.name = "D4";
    d4.kfr = "e227.kfr";  // outside any minibrot: every pixel escapes late
    d5.name = "D5";
    d5.kfr = "e2608.kfr";  // a period of about 2.7 million
    d5.oracleCrop = false;  // about 5.4 million MPFR iterations a pixel
    for (Scene* sc : {&d1, &d2, &d3, &d4, &d5}) {
        sc->width = 640;
        sc->height = 360;
        sc->mode = ColorMode::SmoothColors;
    }
    for (Scene sc : {m, j, s, an, e, d1, d2, d3, d4, d5}) {
        // Samples and distance shading are export settings.
        if (sc.exportPng || !sc.kfr.empty()) {
            sc.samples = samples;
            sc.distance = distance;
        }
        if (which == "all" || which == sc.name) o.scenes.push_back(sc);
    }
    // The zoom video takes minutes: only when asked for by name.
    if (which == "V") {
        Scene v;
        v.name = "V";
        o.scenes.push_back(v);
    }
    if (o.scenes.empty()) Usage("scene is M, J, S, A, E, D1 .. D5, V or all");
    return o;
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale::c());
    const Options opt = Parse(argc, argv);
    const int allThreads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    const int threads = opt.threads > 0 ? opt.threads : allThreads;

    platform::QtServices qt;
    SilentMessages silent;
    platform::Services services = qt.services();
    services.messages = &silent;

    bool allIdentical = true;
    for (const Scene& sc : opt.scenes) {
        QTemporaryDir dir;
        if (sc.name == "V") {
            allIdentical = RunVideoScene(dir.path(), threads) && allIdentical;
            continue;
        }
        if (!sc.kfr.empty()) {
            allIdentical = RunDeepScene(sc, dir.path(), threads, opt.runs) && allIdentical;
            continue;
        }
        if (sc.exportPng) {
            // The export: the whole file, against the literal loop over the
            // same counts; the decoded PNG must equal the literal picture.
            const picture::PictureParams p = ExportParams(sc);
            const QString file = QDir(dir.path()).filePath(QStringLiteral("export.png"));
            std::vector<double> wall;
            for (int r = 0; r < opt.runs; ++r) wall.push_back(RunExport(p, file, threads));
            const Image written = FromQImage(QImage(file));
            const double st = RunExport(p, file, 1);
            std::uint64_t iterations = 0;
            QElapsedTimer t;
            t.start();
            const Image oracle = picture::ReferenceExport(p, &iterations);
            const double oracleMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
            const bool identical = oracle == written;
            allIdentical = allIdentical && identical;
            const double w = Median(wall);
            const double pixels = static_cast<double>(sc.width) * sc.height;
            std::printf("scene=%s threads=%d wall_ms=%.1f oracle_ms=%.1f speedup=%.1f st_speedup=%.1f identical=%s "
                        "mpix_per_s=%.1f giter_per_s=%.2f\n",
                        sc.name.c_str(), threads, w, oracleMs, oracleMs / w, oracleMs / st, identical ? "yes" : "no",
                        pixels / (w / 1000) / 1e6, static_cast<double>(iterations) / (w / 1000) / 1e9);
            std::fflush(stdout);
            continue;
        }
        std::vector<double> wall, single;
        RunResult last;
        {
            Session ses(services, threads);
            for (int r = 0; r < opt.runs; ++r) {
                last = RunReal(ses, sc, dir.path());
                wall.push_back(last.ms);
            }
        }
        {
            Session ses(services, 1);
            for (int r = 0; r < opt.runs; ++r) single.push_back(RunReal(ses, sc, dir.path()).ms);
        }

        // The literal loop over the same pictures, writing the same frames.
        QTemporaryDir oracleDir;
        std::uint64_t iterations = 0;
        std::vector<Image> oracle;
        QElapsedTimer t;
        t.start();
        ReferenceView ov = last.view;
        const int frames = std::max(sc.frames, 1);
        for (int i = 1; i <= frames; ++i) {
            if (sc.frames > 0) {
                ov.cx = FrameConstant(sc.view.cx, texts::kDefaultStep, i - 1);
                ov.cy = FrameConstant(sc.view.cy, texts::kDefaultStep, i - 1);
            }
            oracle.push_back(ReferencePicture(ov, last.palettes, sc.mode, &iterations));
            if (sc.frames > 0) {
                // The literal program writes each frame straight to its file.
                ToQImage(oracle.back()).save(QDir(oracleDir.path()).filePath(QString::number(i) + ".bmp"), "BMP");
            }
        }
        const double oracleMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        const bool identical = oracle == last.pictures;
        allIdentical = allIdentical && identical;
        const double w = Median(wall), st = Median(single);
        const double pixels = static_cast<double>(frames) * sc.width * sc.height;
        std::printf("scene=%s threads=%d wall_ms=%.1f oracle_ms=%.1f speedup=%.1f st_speedup=%.1f identical=%s "
                    "mpix_per_s=%.1f giter_per_s=%.2f\n",
                    sc.name.c_str(), threads, w, oracleMs, oracleMs / w, oracleMs / st, identical ? "yes" : "no",
                    pixels / (w / 1000) / 1e6, static_cast<double>(iterations) / (w / 1000) / 1e9);
        std::fflush(stdout);
    }
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf("peak_rss_mb=%.1f\n", static_cast<double>(ru.ru_maxrss) / 1024.0);
    return allIdentical ? 0 : 1;
}

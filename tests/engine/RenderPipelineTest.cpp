// The render loop computes its counts ahead on other threads; everything a
// host can observe must stay what the plain row-by-row loop shows. These tests
// run both on the same scenarios and compare the full record of host calls.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/Coloring.h"
#include "engine/Kernels.h"
#include "engine/ReferencePicture.h"
#include "engine/RenderFractal.h"
#include "engine/RowKernels.h"
#include "engine/RowPipeline.h"

namespace veltrin {
namespace {

// The reference: pixel by pixel on the calling thread with the scalar
// kernels (their orbit form, which Smooth Colors needs); it has no use for
// the pipeline.
bool LiteralRender(EngineState& s, RenderHost& host, RowPipeline&) {
    double t0 = 0;
    if (!s.animating) t0 = host.Seconds();
    std::vector<std::uint32_t> rowColors;
    const std::int16_t rowEnd = static_cast<std::int16_t>(s.resHeight - 1);
    const View& view = host.Source();
    for (s.pixRow = 1; s.pixRow <= rowEnd; ++s.pixRow) {
        s.planeY = s.yMin + s.pixRow * (s.yMax - s.yMin) / (s.resHeight - 1);
        const std::int16_t colEnd = static_cast<std::int16_t>(s.resWidth - 1);
        const FractalKind kind = view.kind;
        const ColorMode mode = host.Mode();
        const SmoothStyle density = host.Smooth();
        // A host's view of doubles with a limit beyond 16 bits counts to it.
        const std::int32_t limit =
            !view.location && view.limit > std::numeric_limits<std::int16_t>::max() ? view.limit : s.maxIter;
        rowColors.clear();
        const Palettes palettes = Palettes::Of(s);
        bool progressShown = false;
        for (s.pixCol = 1; s.pixCol <= colEnd; ++s.pixCol) {
            if (s.renderStopped) {
                host.SetPixels(s.pixRow, 1, rowColors.data(), static_cast<int>(rowColors.size()));
                return false;
            }
            if (!progressShown) {
                host.SetProgress(RowProgress(s.pixRow, s.resHeight));
                progressShown = true;
            }
            s.planeX = s.xMin + s.pixCol * (s.xMax - s.xMin) / (s.resWidth - 1);
            rowColors.push_back(ReferenceColor(palettes, kind, mode, s.planeX, s.planeY, limit, s.juliaCx, s.juliaCy,
                                                nullptr, density));
        }
        host.SetPixels(s.pixRow, 1, rowColors.data(), static_cast<int>(rowColors.size()));
        host.PumpEvents();
    }
    if (s.animating) return true;
    host.RenderComplete(host.Seconds() - t0);
    s.renderStopped = true;
    return true;
}

using RenderFn = bool (*)(EngineState&, RenderHost&, RowPipeline&);

std::string Bits(double v) {
    unsigned long long u = 0;
    std::memcpy(&u, &v, sizeof v);
    return std::to_string(u);
}

// Records every call with the loop's counters and plane point at that moment.
class RecordingHost : public RenderHost {
public:
    RecordingHost(EngineState& s, RowPipeline& p) : pipeline(p), s_(s) {}
    RowPipeline& pipeline;
    FractalKind kind = FractalKind::MandelbrotSet;
    ColorMode mode = ColorMode::TrueColors;
    int density = kDefaultDensity;
    std::vector<std::string> log;
    int pumps = 0;
    std::function<void(int pump)> onPump;
    std::function<void(int percent)> onProgress;  // a progress panel that acts while it is set
    std::optional<View> view;  // the window's kept view, when it has one
    // The one view the loop reads: the kind and the kept view, as the
    // scenario leaves them when a render starts and after every pump.
    View source;
    const View& Source() override {
        Follow();
        return source;
    }
    void Follow() {
        source = view ? *view : View{};
        source.kind = kind;
    }
    // How often a slow row is waited for depends on the machine, not on the
    // loop: it is left out of the record.
    void PumpWhileWaiting() override {}

    ColorMode Mode() override { return mode; }
    SmoothStyle Smooth() override { return density; }
    void SetProgress(int p) override {
        Note("progress " + std::to_string(p));
        if (onProgress) onProgress(p);
    }
    void SetPixels(int y, int x0, const std::uint32_t* c, int n) override {
        char head[64];
        std::snprintf(head, sizeof head, "pixels %d %d %d:", y, x0, n);
        std::string line = head;
        for (int i = 0; i < n; ++i) line.append(" ").append(std::to_string(c[i]));
        Note(line);
    }
    void PumpEvents() override {
        Note("pump");
        ++pumps;
        if (onPump) onPump(pumps);
        Follow();
    }
    double Seconds() override { return 3.0; }
    void RenderComplete(double seconds) override { Note("complete " + std::to_string(seconds)); }

private:
    void Note(std::string what) {
        char at[160];
        std::snprintf(at, sizeof at, " | row %d col %d x %s y %s stopped %d", s_.pixRow, s_.pixCol,
                      Bits(s_.planeX).c_str(), Bits(s_.planeY).c_str(), s_.renderStopped ? 1 : 0);
        log.push_back(what.append(at));
    }
    EngineState& s_;
};

EngineState MakeState(int w, int h, int limit) {
    EngineState s{};
    BuildRampPalette(s);
    for (int i = 1; i < kPalette256Size; ++i) {
        s.palette256[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(3 * i),
                                                     static_cast<std::uint8_t>(7 * i)};
    }
    ResetMandelbrotView(s);
    s.resWidth = static_cast<std::int16_t>(w);
    s.resHeight = static_cast<std::int16_t>(h);
    s.maxIter = static_cast<std::int16_t>(limit);
    s.juliaCx = -0.74543;
    s.juliaCy = 0.11301;
    return s;
}

// A scenario sets up the state and the host, and may act from the pump; the
// render function is passed in so that nested renders use the same one.
struct Scenario {
    const char* name;
    int w, h, limit;
    std::function<void(EngineState&, RecordingHost&, RenderFn)> setup;
};

std::vector<std::string> RunScenario(const Scenario& sc, RenderFn render, int threads, EngineState* out = nullptr,
                                     RowPipeline* shared = nullptr) {
    EngineState s = MakeState(sc.w, sc.h, sc.limit);
    RowPipeline own(threads);
    RowPipeline& pipeline = shared ? *shared : own;
    if (shared) shared->SetThreads(threads);
    RecordingHost host(s, pipeline);
    if (sc.setup) sc.setup(s, host, render);
    const bool ranToEnd = render(s, host, pipeline);
    char end[80];
    std::snprintf(end, sizeof end, "end | row %d col %d stopped %d ran to its end %d", s.pixRow, s.pixCol,
                  s.renderStopped ? 1 : 0, ranToEnd ? 1 : 0);
    host.log.push_back(end);
    if (out) *out = s;
    return host.log;
}

void ExpectSameAsLiteral(const Scenario& sc) {
    const std::vector<std::string> want = RunScenario(sc, LiteralRender, 1);
    for (int threads : {0, 1, 3}) {
        const std::vector<std::string> got = RunScenario(sc, RenderFractal, threads);
        ASSERT_EQ(got.size(), want.size()) << sc.name << " threads " << threads;
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << sc.name << " threads " << threads << " call " << i;
        }
    }
    // One pipeline kept by the host across renders (nested ones included),
    // with the thread count changed between them.
    RowPipeline shared(3);
    for (int threads : {3, 3, 0, 1, 3}) {
        const std::vector<std::string> got = RunScenario(sc, RenderFractal, threads, nullptr, &shared);
        ASSERT_EQ(got.size(), want.size()) << sc.name << " shared pipeline, threads " << threads;
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(got[i], want[i]) << sc.name << " shared pipeline, threads " << threads << " call " << i;
        }
    }
}

TEST(RenderPipeline, WholePicturesAsTheLiteralLoop) {
    const Scenario scenarios[] = {
        {"mandelbrot 64x64", 64, 64, 256, nullptr},
        {"julia banded", 41, 37, 64,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.kind = FractalKind::JuliaSet;
             h.mode = ColorMode::Colors16Banded;
             ResetJuliaView(s);
         }},
        {"few wide rows, 256 colours", 799, 4, 2048,
         [](EngineState&, RecordingHost& h, RenderFn) { h.mode = ColorMode::Colors256; }},
        {"one column", 2, 50, 64, nullptr},
        {"tall and narrow", 7, 120, 2048,
         [](EngineState& s, RecordingHost&, RenderFn) {
             s.xMin = -0.7530, s.xMax = -0.7370, s.yMin = 0.0960, s.yMax = 0.1080;
         }},
        {"nan view", 20, 10, 64,
         [](EngineState& s, RecordingHost&, RenderFn) { s.xMax = std::numeric_limits<double>::quiet_NaN(); }},
        {"no limit", 20, 10, 0, nullptr},
        {"zero width", 0, 10, 64, nullptr},
        {"animation frame", 30, 30, 64, [](EngineState& s, RecordingHost&, RenderFn) { s.animating = true; }},
        {"smooth mandelbrot", 64, 48, 2048,
         [](EngineState&, RecordingHost& h, RenderFn) { h.mode = ColorMode::SmoothColors; }},
        {"smooth julia, few wide rows", 799, 4, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.kind = FractalKind::JuliaSet;
             h.mode = ColorMode::SmoothColors;
             ResetJuliaView(s);
         }},
        {"smooth nan view", 20, 10, 64,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.mode = ColorMode::SmoothColors;
             s.yMin = std::numeric_limits<double>::quiet_NaN();
         }},
        {"smooth, no limit", 20, 10, -5, [](EngineState&, RecordingHost& h, RenderFn) { h.mode = ColorMode::SmoothColors; }},
    };
    for (const Scenario& sc : scenarios) ExpectSameAsLiteral(sc);
}

TEST(RenderPipeline, StopAndSettingsChangedInThePump) {
    const Scenario scenarios[] = {
        {"stop", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.onPump = [&s](int pump) {
                 if (pump == 9) s.renderStopped = true;
             };
         }},
        {"mode and kind", 48, 40, 256,
         [](EngineState&, RecordingHost& h, RenderFn) {
             h.onPump = [&h](int pump) {
                 if (pump == 5) h.mode = ColorMode::Colors16Folded;
                 if (pump == 8) h.kind = FractalKind::JuliaSet;
                 if (pump == 20) h.kind = FractalKind::MandelbrotSet;
             };
         }},
        {"view, limit and constant", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.kind = FractalKind::JuliaSet;
             h.onPump = [&s](int pump) {
                 if (pump == 3) s.xMin = -1.0;
                 if (pump == 6) s.yMax = 0.25;
                 if (pump == 9) s.maxIter = 64;
                 if (pump == 12) s.juliaCx = 0.285;
                 if (pump == 15) s.juliaCy = 0.01;
             };
         }},
        {"size grows and shrinks", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.onPump = [&s](int pump) {
                 if (pump == 4) s.resWidth = 90;
                 if (pump == 10) s.resHeight = 20;  // rows past the new size still map as the loop maps them
                 if (pump == 25) s.resWidth = 1;
                 if (pump == 30) s.resWidth = 33;
             };
         }},
        // Smooth rows need more than the counts: a change to Smooth Colors
        // must not show rows computed ahead without them, and a change of
        // ramp must not show rows coloured from the old one.
        {"to and from smooth", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.onPump = [&s, &h](int pump) {
                 if (pump == 4) h.mode = ColorMode::SmoothColors;
                 if (pump == 9) h.mode = ColorMode::TrueColors;
                 if (pump == 12) h.mode = ColorMode::SmoothColors;
                 if (pump == 15) s.truePalette[300] = {1, 2, 3};
                 if (pump == 18) s.xMax = 0.25;
                 if (pump == 22) h.kind = FractalKind::JuliaSet;
             };
         }},
        // Rows computed ahead at one density are not shown after a change.
        {"smooth density", 48, 40, 256,
         [](EngineState&, RecordingHost& h, RenderFn) {
             h.mode = ColorMode::SmoothColors;
             h.density = 3;
             h.onPump = [&h](int pump) {
                 if (pump == 5) h.density = 1;
                 if (pump == 9) h.density = 4096;
                 if (pump == 13) h.mode = ColorMode::TrueColors;
                 if (pump == 15) h.density = 7;  // not Smooth Colors: changes nothing
                 if (pump == 18) h.mode = ColorMode::SmoothColors;
             };
         }},
        // The progress is set at a row's first pixel, so a stop from there
        // is seen at the second: one pixel of that row is drawn.
        {"stop from the progress", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.onProgress = [&s](int percent) {
                 if (percent >= 30) s.renderStopped = true;
             };
         }},
        {"Julia constant ignored by the Mandelbrot set", 48, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn) {
             h.onPump = [&s](int pump) {
                 if (pump == 2) s.juliaCx = 0.4;
             };
         }},
    };
    for (const Scenario& sc : scenarios) ExpectSameAsLiteral(sc);
}

TEST(RenderPipeline, NestedRendersFromThePump) {
    const Scenario scenarios[] = {
        {"smaller inner render", 64, 64, 64,
         [](EngineState& s, RecordingHost& h, RenderFn render) {
             h.onPump = [&s, &h, render](int pump) {
                 if (pump == 3) {
                     s.resWidth = 32;
                     s.resHeight = 32;
                     s.renderStopped = false;
                     render(s, h, h.pipeline);
                 }
             };
         }},
        {"inner render past the outer's end", 16, 16, 64,
         [](EngineState& s, RecordingHost& h, RenderFn render) {
             h.onPump = [&s, &h, render](int pump) {
                 if (pump == 1) {
                     s.resWidth = 64;
                     s.resHeight = 64;
                     s.renderStopped = false;
                     render(s, h, h.pipeline);
                 }
             };
         }},
        {"same settings, animation frame inside", 40, 40, 256,
         [](EngineState& s, RecordingHost& h, RenderFn render) {
             h.onPump = [&s, &h, render](int pump) {
                 if (pump == 5) {
                     // An animation frame leaves renderStopped false: the
                     // outer render goes on from the row after the inner end.
                     s.animating = true;
                     s.resHeight = 12;
                     render(s, h, h.pipeline);
                     s.animating = false;
                     s.resHeight = 40;
                 }
             };
         }},
    };
    for (const Scenario& sc : scenarios) ExpectSameAsLiteral(sc);
}

// A view of doubles whose limit 16-bit counts cannot hold (the state's
// maxIter stays at 32767) counts to that limit in 32 bits, through the loop
// of deep views: just right of the cusp at 0.25 the counts run from about
// 23000 past 40000, so pixels on both sides of 32767 and inside are shown.
TEST(RenderPipeline, WideLimitsAsTheLiteralLoopWidened) {
    const auto cusp = [](EngineState& s, RecordingHost& h, std::int32_t limit) {
        s.xMin = 0.25, s.xMax = 0.25 + 2e-8, s.yMin = -1e-8, s.yMax = 1e-8;
        h.view = View{};
        h.view->limit = limit;
    };
    const Scenario scenarios[] = {
        {"true colours", 24, 18, 32767, [cusp](EngineState& s, RecordingHost& h, RenderFn) { cusp(s, h, 40000); }},
        // Banded colours are 15 n / L: every escaped pixel shows the limit.
        {"banded julia", 24, 18, 32767,
         [cusp](EngineState& s, RecordingHost& h, RenderFn) {
             cusp(s, h, 40000);
             h.kind = FractalKind::JuliaSet;
             h.mode = ColorMode::Colors16Banded;
             s.juliaCx = -0.25 - 1e-8, s.juliaCy = 0;
         }},
        {"smooth", 24, 18, 32767,
         [cusp](EngineState& s, RecordingHost& h, RenderFn) {
             cusp(s, h, 40000);
             h.mode = ColorMode::SmoothColors;
         }},
        // Rows computed ahead at one limit are not shown at another; a view
        // whose limit 16 bits hold is the state's view.
        {"limit and mode changed, stop", 24, 18, 32767,
         [cusp](EngineState& s, RecordingHost& h, RenderFn) {
             cusp(s, h, 40000);
             h.onPump = [&s, &h](int pump) {
                 if (pump == 3) h.view->limit = 33000;
                 if (pump == 5) h.mode = ColorMode::SmoothColors;
                 if (pump == 7) s.xMax = 0.25 + 1e-8;
                 if (pump == 9) h.kind = FractalKind::JuliaSet;
                 if (pump == 12) s.renderStopped = true;
             };
         }},
        {"a limit 16 bits hold", 24, 18, 300,
         [](EngineState&, RecordingHost& h, RenderFn) {
             h.view = View{};
             h.view->limit = 300;
         }},
        {"stop from the progress", 24, 18, 32767,
         [cusp](EngineState& s, RecordingHost& h, RenderFn) {
             cusp(s, h, 40000);
             h.onProgress = [&s](int percent) {
                 if (percent >= 40) s.renderStopped = true;
             };
         }},
    };
    for (const Scenario& sc : scenarios) ExpectSameAsLiteral(sc);
}

// A stop seen at the first pixel of a row returns with nothing of it drawn.
TEST(RenderPipeline, StopAtARowsFirstPixel) {
    const Scenario sc{"stop", 30, 30, 2048, [](EngineState& s, RecordingHost& h, RenderFn) {
                          h.onPump = [&s](int pump) {
                              if (pump == 4) s.renderStopped = true;
                          };
                      }};
    EngineState s{};
    const std::vector<std::string> log = RunScenario(sc, RenderFractal, 0, &s);
    EXPECT_EQ(s.pixRow, 5);
    EXPECT_EQ(s.pixCol, 1);
    EXPECT_EQ(log[log.size() - 2].rfind("pixels 5 1 0:", 0), 0u) << log[log.size() - 2];
}

// Rows the pipeline was not asked for give no counts, on every path; an
// empty range starts no work at all.
TEST(RowPipeline, EmptyRangesAndUncoveredRows) {
    const EngineState s = MakeState(64, 40, 256);
    const CountParams p = CountParams::Of(s, FractalKind::MandelbrotSet);
    for (int threads : {1, 3}) {
        RowPipeline pipeline(threads);
        EXPECT_EQ(pipeline.Row(1), nullptr) << "before any start, threads " << threads;
        pipeline.Start(p, 5, 4);
        EXPECT_FALSE(pipeline.Covers(p, 5));
        EXPECT_EQ(pipeline.Row(5), nullptr);
        pipeline.Start(p, 1, 10);
        EXPECT_EQ(pipeline.Row(0), nullptr);
        EXPECT_EQ(pipeline.Row(11), nullptr);
        const std::int16_t* row = pipeline.Row(10);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row[0], MandelbrotCount(s.xMin + 1 * (s.xMax - s.xMin) / 63, RowPipeline::PlaneY(p, 10), 256));
        pipeline.Cancel();
        EXPECT_EQ(pipeline.Row(10), nullptr) << "after a cancel, threads " << threads;
    }
}

// The threads that have looked at the stop flag, for the test below.
namespace lookers {
std::mutex lock;
std::condition_variable changed;
std::set<std::thread::id> seen;
void Look(std::int64_t) {
    const std::lock_guard<std::mutex> hold(lock);
    if (seen.insert(std::this_thread::get_id()).second) changed.notify_all();
}
}  // namespace lookers

// A wide run counts on every thread the pipeline has, none of them the
// caller's (the window's, which answers events meanwhile); a cancel ends its
// endless rows at the kernels' next look.
TEST(RowPipeline, AWideRunCountsOnEveryThreadAndEndsAtACancel) {
    RowPipeline pipeline(0);
    const int threads = pipeline.Threads();
    if (threads < 2) GTEST_SKIP() << "one core";
    // Every pixel at c = 1/4: orbits that creep up to 1/2 for about 10^8
    // iterations, more rows than threads.
    EngineState s = MakeState(64, 4 * threads + 2, 2048);
    s.xMin = s.xMax = 0.25;
    s.yMin = s.yMax = 0;
    CountParams p = CountParams::Of(s, FractalKind::MandelbrotSet);
    p.limit = std::numeric_limits<std::int32_t>::max();
    lookers::seen.clear();
    SetStopLookHook(&lookers::Look);
    pipeline.StartWide(p, false, 1, s.resHeight - 1);
    {
        std::unique_lock<std::mutex> hold(lookers::lock);
        // Not a bound on speed: a thread the arena never runs never comes.
        lookers::changed.wait_for(hold, std::chrono::seconds(120),
                                  [threads] { return static_cast<int>(lookers::seen.size()) >= threads; });
    }
    pipeline.Cancel();
    SetStopLookHook(nullptr);
    EXPECT_EQ(static_cast<int>(lookers::seen.size()), threads);
    EXPECT_EQ(lookers::seen.count(std::this_thread::get_id()), 0u);
    EXPECT_EQ(pipeline.DeepRow(1), nullptr) << "a cancelled run hands out no row";
}

}  // namespace
}  // namespace veltrin

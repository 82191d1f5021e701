#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <tuple>
#include <new>
#include <stdexcept>
#include <thread>
#include <vector>

#include "deep/DeepPicture.h"
#include "engine/Coloring.h"
#include "engine/DeepRender.h"
#include "engine/RenderFractal.h"
#include "engine/RowPipeline.h"
#include "picture/PictureRenderer.h"
#include "texts/Texts.h"
#include "deep/KfrLocation.h"

namespace veltrin {
namespace {

using test::KfrLocation;
using Clock = std::chrono::steady_clock;

class DeepHost : public RenderHost {
public:
    View view;
    ColorMode mode = ColorMode::SmoothColors;
    // Keyed by column, then row, so a pixel drawn twice keeps its last colour and size() counts
    // distinct pixels.
    std::map<std::pair<int, int>, std::uint32_t> pixels;
    std::vector<DeepStage> stages;
    int completions = 0;
    std::function<void()> onPump;

    const View& Source() override { return view; }
    ColorMode Mode() override { return mode; }
    void SetProgress(int) override {}
    void SetPixels(int y, int x0, const std::uint32_t* c, int n) override {
        for (int i = 0; i < n; ++i) pixels[{x0 + i, y}] = c[i];
    }
    void PumpEvents() override {
        if (onPump) onPump();
    }
    double Seconds() override { return 0; }
    void RenderComplete(double) override { ++completions; }
    void DeepProgress(DeepStage stage, double) override { stages.push_back(stage); }
    std::vector<DeepOutcome> failures;
    void DeepFailed(DeepOutcome outcome) override { failures.push_back(outcome); }
    bool exact = false;
    bool DeepExact() override { return exact; }
    RowPipeline pipeline{4};
};

// Stops the render at the first pump 300 ms after t0; stopped tells when.
void StopOnPumpAfter300ms(DeepHost& host, EngineState& s, Clock::time_point t0, Clock::time_point& stopped) {
    // The hook copies t0 but refers to s and stopped, so both must outlive the render. Testing
    // renderStopped first keeps the earliest time: a pump at 290 ms does nothing, one at 310 ms
    // records the stop, and one at 320 ms leaves it alone.
    host.onPump = [&s, t0, &stopped] {
        if (!s.renderStopped && Clock::now() - t0 > std::chrono::milliseconds(300)) {
            s.renderStopped = true;
            stopped = Clock::now();
        }
    };
}

// Takes the numbers as decimal text because a radius such as 1e-10000 is far below the smallest
// double.
View DeepViewOf(std::string re, std::string im, std::string radius, std::int32_t limit) {
    View v;
    v.location = Location{std::move(re), std::move(im), std::move(radius), 1, "", ""};
    v.limit = limit;
    return v;
}

// Zero-initialises the state before building the palette, so renderStopped starts false. The sizes
// are narrowed to 16 bits and must not exceed 32767.
EngineState StateOf(int w, int h) {
    EngineState s{};
    BuildRampPalette(s);
    s.resWidth = static_cast<std::int16_t>(w);
    s.resHeight = static_cast<std::int16_t>(h);
    return s;
}

// The colours the deep engine's counts give, as the window colours a row.
std::vector<std::uint32_t> ExpectedRow(const Palettes& s, const DeepPicture& pic, ColorMode mode, int row,
                                       int c0, int c1) {
    std::vector<std::int32_t> counts(static_cast<std::size_t>(c1 - c0));
    std::vector<double> mags(counts.size());
    // The output is indexed from c0, not from column 0: with c0 = 1, out[0] is the colour of
    // column 1.
    pic.CountRow(row, c0, c1, counts.data(), mags.data());
    std::vector<std::uint32_t> out(counts.size());
    ColorRow(s, mode, counts.data(), mags.data(), c1 - c0, pic.Job().limit, out.data(), kDefaultDensity);
    return out;
}

TEST(DeepRender, TheWindowDrawsTheDeepEnginesRowsAfterPreparingOnAWorker) {
    for (FractalKind kind : {FractalKind::MandelbrotSet, FractalKind::JuliaSet}) {
        DeepHost host;
        host.view = DeepViewOf("-1.7490967646", "0.0", "1e-40", 3000);
        host.view.kind = kind;
        EngineState s = StateOf(40, 24);
        EXPECT_TRUE(RenderFractal(s, host, host.pipeline));
        EXPECT_EQ(host.completions, 1);
        EXPECT_FALSE(host.stages.empty());
        EXPECT_EQ(host.pixels.size(), 39u * 23u);  // rows and columns 1 .. n - 1, as the double view's
        const std::atomic<bool> cancel{false};
        const auto pic = PrepareDeep(DeepJobOf(host.view, kind, 40, 24, false), cancel);
        ASSERT_TRUE(pic);
        for (int row = 1; row < 24; ++row) {
            Palettes pal{};
            pal.ramp = s.truePalette;
            const auto want = ExpectedRow(pal, *pic, host.mode, row, 1, 40);
            for (int col = 1; col < 40; ++col) {
                // want starts at column 1, hence col - 1. at() throws on a pixel that was never
                // drawn instead of inventing a zero colour.
                ASSERT_EQ(host.pixels.at({col, row}), want[static_cast<std::size_t>(col - 1)]) << col << "," << row;
            }
        }
        // Drawn again, the reference is not prepared again.
        host.stages.clear();
        s.renderStopped = false;
        EXPECT_TRUE(RenderFractal(s, host, host.pipeline));
        EXPECT_TRUE(host.stages.empty());
    }
}

// The loop reads the host's one view after every pump and asks each row of
// the source that draws the view as it then is: rows of doubles in 32-bit
// counts, then deep rows once a location comes, and the render ends where
// the view turns into one the 16-bit loop draws.
TEST(DeepRender, EachRowComesFromTheSourceOfTheViewAsThePumpLeftIt) {
    View wide;
    wide.limit = 40000;
    const View deepView = DeepViewOf("-1.7490967646", "0.0", "1e-40", 3000);
    const auto draw = [&](const View& first, const std::function<void(DeepHost&, const EngineState&)>& onRow,
                          bool* ranToEnd) {
        auto host = std::make_unique<DeepHost>();
        host->view = first;
        EngineState s = StateOf(24, 12);
        ResetMandelbrotView(s);
        host->onPump = [&] { onRow(*host, s); };
        *ranToEnd = RenderFractal(s, *host, host->pipeline);
        return host;
    };
    bool ended = false;
    const auto allWide = draw(wide, [](DeepHost&, const EngineState&) {}, &ended);
    ASSERT_TRUE(ended);
    const auto allDeep = draw(deepView, [](DeepHost&, const EngineState&) {}, &ended);
    ASSERT_TRUE(ended);
    const auto mixed = draw(
        wide,
        [&](DeepHost& h, const EngineState& s) {
            if (s.pixRow == 4) h.view = deepView;
            if (s.pixRow == 8) h.view = View{};  // limit 2048, no location
        },
        &ended);
    EXPECT_FALSE(ended);
    EXPECT_EQ(mixed->completions, 0);
    for (int row = 1; row < 12; ++row) {
        for (int col = 1; col < 24; ++col) {
            const auto at = mixed->pixels.find({col, row});
            if (row > 8) {
                EXPECT_EQ(at, mixed->pixels.end()) << col << "," << row;
                continue;
            }
            ASSERT_NE(at, mixed->pixels.end()) << col << "," << row;
            const DeepHost& want = row <= 4 ? *allWide : *allDeep;
            ASSERT_EQ(at->second, want.pixels.at({col, row})) << col << "," << row;
        }
    }
}

// Zooming out and resizing the picture draw from the reference the deepest
// view made: no second orbit.
TEST(DeepRender, ShallowerViewsAndOtherSizesKeepTheReference) {
    DeepHost host;
    host.view = DeepViewOf("-1.7490967646", "0.0", "1e-60", 3000);
    EngineState s = StateOf(40, 24);
    EXPECT_TRUE(RenderFractal(s, host, host.pipeline));
    const std::int64_t orbits = deep::OrbitsComputed();
    host.view = DeepViewOf("-1.7490967646", "0.0", "4e-58", 2000);
    s = StateOf(24, 16);
    s.renderStopped = false;
    EXPECT_TRUE(RenderFractal(s, host, host.pipeline));
    EXPECT_EQ(host.completions, 2);
    EXPECT_EQ(deep::OrbitsComputed(), orbits);
}

TEST(DeepRender, StopCancelsTheReferenceAtOnce) {
    DeepHost host;
    // Drawn to a fixed point: the reference would run to the limit.
    host.view = DeepViewOf("0.1", "0", "1e-10000", 2147483647);
    EngineState s = StateOf(40, 24);
    s.renderStopped = false;
    const auto t0 = Clock::now();
    Clock::time_point stopped{};
    StopOnPumpAfter300ms(host, s, t0, stopped);
    EXPECT_FALSE(RenderFractal(s, host, host.pipeline));
    // The orbit would take hours: seconds of slack keep a busy machine in.
    EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(5));
    EXPECT_TRUE(host.pixels.empty());
    EXPECT_EQ(host.completions, 0);
    // The progress showed the reference stage meanwhile.
    ASSERT_FALSE(host.stages.empty());
    EXPECT_EQ(host.stages.back(), DeepStage::Reference);
}

TEST(DeepRender, StopEndsALongRowAtOnce) {
    // Exact, a row of l433 takes seconds (about 10^8 iterations a pixel): the
    // window must keep answering while it waits for one, so that Stop and Esc
    // are seen at once.
    DeepHost host;
    host.view = DeepViewOf(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, "1.42516e-433", 100000000);
    host.exact = true;
    EngineState s = StateOf(40, 24);
    s.renderStopped = false;
    const auto t0 = Clock::now();
    Clock::time_point stopped{};
    StopOnPumpAfter300ms(host, s, t0, stopped);
    EXPECT_FALSE(RenderFractal(s, host, host.pipeline));
    ASSERT_NE(stopped, Clock::time_point{});
    // The stop is seen while the rows are still counted, and obeyed then: a
    // row takes about 10 s of a core here (more under load or a sanitizer),
    // so a loop that waited for it, or did not pump meanwhile, misses these
    // bounds whatever the machine, and one that obeys is far inside them.
    EXPECT_LT(stopped - t0, std::chrono::seconds(5));
    EXPECT_LT(Clock::now() - stopped, std::chrono::seconds(5));
    EXPECT_EQ(host.completions, 0);
}

// A preparation that gives no picture says why: cancelled, refused by the
// engine, or failed (memory ran out, or something else was thrown); nothing
// it throws leaves its thread.
TEST(DeepRender, PreparationsTellCancelledRefusedAndFailedApart) {
    using Picture = std::unique_ptr<const DeepPicture>;
    const DeepJob job = DeepJobOf(DeepViewOf("-1.75", "0", "1e-40", 100), FractalKind::MandelbrotSet, 8, 6, false);
    struct Case {
        const char* what;
        DeepPreparer prepare;
        DeepOutcome outcome;
    };
    const Case cases[] = {
        {"prepared", {}, DeepOutcome::Ready},  // PrepareDeep itself
        {"refused", [](auto&&...) { return Picture(); }, DeepOutcome::Refused},
        {"out of memory", [](auto&&...) -> Picture { throw std::bad_alloc(); }, DeepOutcome::OutOfMemory},
        {"another fault", [](auto&&...) -> Picture { throw std::runtime_error("no"); }, DeepOutcome::Failed},
        {"something not an exception", [](auto&&...) -> Picture { throw 7; }, DeepOutcome::Failed},
    };
    for (const Case& c : cases) {
        DeepPreparation prep(job, nullptr, c.prepare);
        while (!prep.Done()) std::this_thread::yield();
        EXPECT_EQ(prep.Outcome(), c.outcome) << c.what;
        EXPECT_EQ(prep.Result() != nullptr, c.outcome == DeepOutcome::Ready) << c.what;
    }
    // Cancelled: a preparation that runs until it is told to stop.
    DeepPreparation waiting(job, nullptr, [](const DeepJob&, const std::atomic<bool>& cancel, auto&&) {
        while (!cancel.load()) std::this_thread::yield();
        return Picture();
    });
    waiting.Cancel();
    EXPECT_EQ(waiting.Outcome(), DeepOutcome::Cancelled);
    // The engine's own refusals: deeper than it draws, no limit, too few pixels.
    for (const auto& [radius, limit, w] : {std::tuple{"1e-20000", 100, 8}, std::tuple{"1e-40", 0, 8},
                                           std::tuple{"1e-40", 100, 1}}) {
        const std::atomic<bool> cancel{false};
        std::shared_ptr<const DeepPicture> out;
        const DeepJob bad = DeepJobOf(DeepViewOf("-1.75", "0", radius, limit), FractalKind::MandelbrotSet, w, 6, false);
        EXPECT_EQ(PrepareCaught(bad, cancel, {}, &out), DeepOutcome::Refused) << radius << " " << limit << " " << w;
        EXPECT_EQ(out, nullptr);
    }
}

// A view the engine refuses ends the render as a stop does (the window is
// not left busy) and the host is told why.
TEST(DeepRender, AViewThatCannotBePreparedEndsTheRenderAndSaysWhy) {
    DeepHost host;
    host.view = DeepViewOf("0", "0", "1e-20000", 100);
    EngineState s = StateOf(16, 12);
    s.renderStopped = false;
    EXPECT_FALSE(RenderFractal(s, host, host.pipeline));
    EXPECT_TRUE(s.renderStopped);
    EXPECT_EQ(host.failures, std::vector<DeepOutcome>{DeepOutcome::Refused});
    EXPECT_TRUE(host.pixels.empty());
    EXPECT_EQ(host.completions, 0);
    // A stop during the preparation is no failure.
    host.failures.clear();
    host.view = DeepViewOf("0.1", "0", "1e-10000", 2147483647);
    s.renderStopped = false;
    host.onPump = [&s] { s.renderStopped = true; };
    EXPECT_FALSE(RenderFractal(s, host, host.pipeline));
    EXPECT_TRUE(host.failures.empty());
}

// Appends the rows as they come and ignores the row index, so the pixel offsets below hold only if
// rows arrive from the top down without gaps.
class Collect : public picture::RowSink {
public:
    std::vector<std::uint8_t> rgb;
    bool Rows(int, int count, const std::uint8_t* pixels) override {
        rgb.insert(rgb.end(), pixels, pixels + static_cast<std::size_t>(count) * width * 3);
        return true;
    }
    // Must be set before the first row arrives, since it gives the number of bytes to copy: 36
    // pixels make 108 bytes a row.
    int width = 0;
};

TEST(DeepRender, ExportsDrawEveryRowAndColumnOfTheDeepView) {
    picture::PictureParams p;
    p.width = 36;
    p.height = 20;
    p.mode = ColorMode::SmoothColors;
    View v = DeepViewOf("-1.7490967646", "0.0", "1e-300", 3000);
    picture::RenderOptions o;
    o.deep = DeepJobOf(v, FractalKind::MandelbrotSet, p.width, p.height, false);
    int reports = 0;
    o.deepProgress = [&](DeepStage, double) { ++reports; };
    Collect sink;
    sink.width = p.width;
    ASSERT_EQ(picture::RenderPicture(p, sink, o), picture::RenderOutcome::Done);
    EXPECT_GT(reports, 0);
    const std::atomic<bool> cancel{false};
    const auto pic = PrepareDeep(*o.deep, cancel);
    const Palettes s = picture::PalettesOf(p);
    for (int row = 0; row < p.height; ++row) {
        const auto want = ExpectedRow(s, *pic, p.mode, row, 0, p.width);
        for (int col = 0; col < p.width; ++col) {
            const std::size_t at = (static_cast<std::size_t>(row) * p.width + col) * 3;
            const std::uint32_t c = want[static_cast<std::size_t>(col)];
            ASSERT_EQ(sink.rgb[at], c & 0xFF) << col << "," << row;
            ASSERT_EQ(sink.rgb[at + 1], (c >> 8) & 0xFF);
            ASSERT_EQ(sink.rgb[at + 2], (c >> 16) & 0xFF);
        }
    }
    // A cancelled export stops in the reference and writes nothing.
    const std::atomic<bool> stop{true};
    o.cancel = &stop;
    Collect none;
    none.width = p.width;
    EXPECT_EQ(picture::RenderPicture(p, none, o), picture::RenderOutcome::Cancelled);
    EXPECT_TRUE(none.rgb.empty());
    // One the engine does not draw is refused, not cancelled.
    o.cancel = nullptr;
    o.deep = DeepJobOf(DeepViewOf("0", "0", "1e-20000", 100), FractalKind::MandelbrotSet, p.width, p.height, false);
    EXPECT_EQ(picture::RenderPicture(p, none, o), picture::RenderOutcome::Refused);
    EXPECT_STREQ(picture::OutcomeText(picture::RenderOutcome::Refused), texts::kDrawRefused);
    EXPECT_TRUE(none.rgb.empty());
}

}  // namespace
}  // namespace veltrin

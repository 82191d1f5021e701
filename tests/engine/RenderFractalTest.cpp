/*
 * Runs the render loop against a scripted host and checks what it draws, reports and leaves in the
 * state. The test, the host's pump callback and the loop all work on the same EngineState, so a
 * callback can change settings, stop the render or start a nested one. The callback fires after a
 * row has been drawn, which makes the pump number a handle on the row. Expected colours come from
 * the scalar kernels at plane points worked out in the tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "engine/Coloring.h"
#include "engine/Kernels.h"
#include "engine/RenderFractal.h"
#include "engine/RowPipeline.h"

namespace veltrin {
namespace {

class FakeHost : public RenderHost {
public:
    View source;  // the one view, which the loop reads after every pump
    // Bound to the field inside source, so a write to host.kind in a callback is what the loop
    // finds through Source(). It relies on source being declared first.
    FractalKind& kind = source.kind;
    ColorMode mode = ColorMode::TrueColors;
    // Keyed by x, then y. A pixel drawn twice keeps its last colour and counts once in size().
    std::map<std::pair<int, int>, std::uint32_t> pixels;
    std::vector<int> progress;
    std::vector<double> completions;  // seconds of each completed render
    int pumps = 0;
    // Stands still unless a test moves it, so elapsed times are exact.
    double clock = 10.0;
    std::function<void(int pump)> onPump;

    const View& Source() override { return source; }
    ColorMode Mode() override { return mode; }
    void SetProgress(int p) override { progress.push_back(p); }
    void SetPixels(int y, int x0, const std::uint32_t* c, int n) override {
        for (int i = 0; i < n; ++i) pixels[{x0 + i, y}] = c[i];
    }
    void PumpEvents() override {
        // Counted before the callback runs, so the first call gets 1, the number of the row just
        // drawn.
        ++pumps;
        if (onPump) onPump(pumps);
    }
    double Seconds() override { return clock; }
    void RenderComplete(double seconds) override { completions.push_back(seconds); }
    RowPipeline pipeline{0};
};

// Fields not set here start at zero, so a state begins neither animating nor stopped. Sizes and
// limit must fit in 16 bits.
EngineState MakeState(int w, int h, int limit) {
    EngineState s{};
    BuildRampPalette(s);
    ResetMandelbrotView(s);
    s.resWidth = static_cast<std::int16_t>(w);
    s.resHeight = static_cast<std::int16_t>(h);
    s.maxIter = static_cast<std::int16_t>(limit);
    return s;
}

TEST(RenderFractal, DrawsInteriorPixelsWithTheMapping) {
    EngineState s = MakeState(64, 64, 64);
    FakeHost host;
    host.onPump = [&](int) { host.clock += 0.75; };
    RenderFractal(s, host, host.pipeline);

    // Rows and columns run from 1 to size - 1, so row 0 and column 0 stay undrawn.
    EXPECT_EQ(host.pixels.size(), 63u * 63u);
    EXPECT_EQ(host.pixels.count({0, 5}), 0u);
    EXPECT_EQ(host.pixels.count({5, 0}), 0u);
    // Pixel (63, 63) sits on (xMax, yMax); pixel (1, 1) one step in.
    EXPECT_EQ(host.pixels.at({63, 63}), PixelColor(Palettes::Of(s), ColorMode::TrueColors, MandelbrotCount(0.5, 1.0, 64), 64));
    // Multiplies before dividing by size - 1, in the order of the loop's own mapping, so that
    // rounding agrees: x1 is -1.5 + 2/63, about -1.468.
    const double x1 = -1.5 + 1 * 2.0 / 63, y1 = -1.0 + 1 * 2.0 / 63;
    EXPECT_EQ(host.pixels.at({1, 1}), PixelColor(Palettes::Of(s), ColorMode::TrueColors, MandelbrotCount(x1, y1, 64), 64));
    EXPECT_EQ(s.planeX, 0.5);
    EXPECT_EQ(s.planeY, 1.0);

    EXPECT_EQ(host.pumps, 63);
    ASSERT_EQ(host.progress.size(), 63u);
    EXPECT_EQ(host.progress.front(), 1);   // 1/64 * 100
    EXPECT_EQ(host.progress.back(), 98);   // 63/64 * 100 truncated
    ASSERT_EQ(host.completions.size(), 1u);
    EXPECT_EQ(host.completions[0], 63 * 0.75);
    EXPECT_TRUE(s.renderStopped);
}

TEST(RenderFractal, ProgressOf256RowsEndsAt99) {
    // 255 * 100 / 256 is 99.6 and is cut to 99, so the last row does not reach 100.
    EXPECT_EQ(RowProgress(255, 256), 99);
    EXPECT_EQ(RowProgress(1, 256), 0);
    EXPECT_EQ(RowProgress(128, 256), 50);
}

TEST(RenderFractal, DegenerateSizesDrawNothingButReport) {
    for (auto [w, h] : {std::pair{1, 64}, std::pair{64, 1}, std::pair{0, 0}, std::pair{1, 1}}) {
        EngineState s = MakeState(w, h, 64);
        FakeHost host;
        RenderFractal(s, host, host.pipeline);
        EXPECT_TRUE(host.pixels.empty()) << w << "x" << h;
        ASSERT_EQ(host.completions.size(), 1u);
        // With no row drawn the clock is never moved, and the elapsed time is exactly zero.
        EXPECT_EQ(host.completions[0], 0.0);
        EXPECT_TRUE(s.renderStopped);
    }
}

TEST(RenderFractal, StopMidRenderLeavesPictureHalfDrawn) {
    EngineState s = MakeState(32, 32, 64);
    FakeHost host;
    host.onPump = [&](int pump) {
        if (pump == 10) s.renderStopped = true;
    };
    RenderFractal(s, host, host.pipeline);
    // Ten full rows of 31 columns. The stop is noticed at the first pixel of row 11, after the row
    // counter has moved on.
    EXPECT_EQ(host.pixels.size(), 10u * 31u);
    EXPECT_TRUE(host.completions.empty());
    EXPECT_EQ(s.pixRow, 11);
    EXPECT_EQ(s.pixCol, 1);
    EXPECT_TRUE(s.renderStopped);
}

TEST(RenderFractal, AnimatingFrameShowsNoMessageAndKeepsFlag) {
    EngineState s = MakeState(16, 16, 64);
    s.animating = true;
    FakeHost host;
    RenderFractal(s, host, host.pipeline);
    EXPECT_EQ(host.pixels.size(), 15u * 15u);
    EXPECT_TRUE(host.completions.empty());
    EXPECT_FALSE(s.renderStopped);
}

TEST(RenderFractal, ModeAndKindChangesTakeEffectAtTheNextRow) {
    EngineState s = MakeState(16, 16, 64);
    s.juliaCx = -0.74543;
    s.juliaCy = 0.11301;
    FakeHost host;
    // Pump 5 follows row 5, so row 6 is the first in black and white; pump 8 makes row 9 the first
    // Julia row. Rows 3, 6 and 10 sample the three stretches.
    host.onPump = [&](int pump) {
        if (pump == 5) host.mode = ColorMode::BlackNWhite;
        if (pump == 8) host.kind = FractalKind::JuliaSet;
    };
    RenderFractal(s, host, host.pipeline);
    const double y3 = s.yMin + 3 * (s.yMax - s.yMin) / 15, y6 = s.yMin + 6 * (s.yMax - s.yMin) / 15;
    const double y10 = s.yMin + 10 * (s.yMax - s.yMin) / 15, x4 = s.xMin + 4 * (s.xMax - s.xMin) / 15;
    EXPECT_EQ(host.pixels.at({4, 3}), PixelColor(Palettes::Of(s), ColorMode::TrueColors, MandelbrotCount(x4, y3, 64), 64));
    EXPECT_EQ(host.pixels.at({4, 6}), PixelColor(Palettes::Of(s), ColorMode::BlackNWhite, MandelbrotCount(x4, y6, 64), 64));
    EXPECT_EQ(host.pixels.at({4, 10}),
              PixelColor(Palettes::Of(s), ColorMode::BlackNWhite, JuliaCount(s.juliaCx, s.juliaCy, x4, y10, 64), 64));
}

// A render started from inside the pump runs to its end; the outer one then
// resumes after the inner one's last row. Finding renderStopped set, it
// returns at its next pixel without a report, unless the inner render's rows
// passed its own end: then it leaves its loop and reports too.
TEST(RenderFractal, NestedRenderFromThePump) {
    struct Case {
        int outer, inner, atRow;
        std::size_t reports;
        int pixRowAfter;  // 0: not checked
    };
    // In the first case the inner render leaves pixRow at 32, the outer loop steps to 33, still
    // within its 63 rows, and stops there: one report. In the second it leaves 64, and 65 is past
    // the outer end of 15: two reports.
    for (const Case& c : {Case{64, 32, 3, 1, 33}, Case{16, 64, 1, 2, 0}}) {
        EngineState s = MakeState(c.outer, c.outer, 16);
        FakeHost host;
        bool nested = false;
        host.onPump = [&](int) {
            // The inner render pumps through this same callback and also passes atRow, so without
            // the flag it would nest again without end.
            if (!nested && s.pixRow == c.atRow) {
                nested = true;
                s.resWidth = s.resHeight = static_cast<std::int16_t>(c.inner);
                s.renderStopped = false;
                RenderFractal(s, host, host.pipeline);
            }
        };
        RenderFractal(s, host, host.pipeline);
        EXPECT_EQ(host.completions.size(), c.reports) << c.outer << " then " << c.inner;
        EXPECT_TRUE(s.renderStopped);
        if (c.pixRowAfter) {
            EXPECT_EQ(s.pixRow, c.pixRowAfter);
            EXPECT_EQ(s.pixCol, 1);
        }
    }
}

}  // namespace
}  // namespace veltrin

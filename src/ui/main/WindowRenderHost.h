#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "engine/RenderFractal.h"
#include "picture/StagedProgress.h"
#include "platform/Services.h"

namespace veltrin::ui {

class ProgressPanel;
class RenderWindow;

// What the render loop sees of the main window: its one view, the colouring
// mode its options select, the progress panel, the render window's surface,
// the event pump, the clock, and the message when a render completes.
class WindowRenderHost final : public RenderHost {
public:
    // `view` is the window's view, which `pumped` brings up to date after
    // every pump.
    WindowRenderHost(const View& view, std::function<void()> pumped, std::function<ColorMode()> mode,
                     std::function<SmoothStyle()> smooth, ProgressPanel& progress, RenderWindow& surface,
                     platform::Services services)
        : view_(view), pumped_(std::move(pumped)), mode_(std::move(mode)), smooth_(std::move(smooth)),
          progress_(progress), surface_(surface), services_(services) {}

    const View& Source() override { return view_; }
    ColorMode Mode() override { return mode_(); }
    SmoothStyle Smooth() override { return smooth_(); }
    double* KeptTransfer(int y, int x0, int n) override { return KeptIn(kept_, y, x0, n); }
    double* KeptDistance(int y, int x0, int n) override { return KeptIn(keptDe_, y, x0, n); }
    // Keeps the transfer's values (and in distance mode the distance
    // estimates) of every pixel of the renders to come (a width x height
    // picture, NaN where no row put one), or none.
    void KeepTransfer(bool on, bool distances, int width, int height);
    // The values kept, row after row; empty when none are kept.
    const std::vector<double>& Kept() const { return kept_; }
    const std::vector<double>& KeptDistances() const { return keptDe_; }
    // Called when a render ran to its end, before "Render complete.".
    void OnComplete(std::function<void()> f) { onComplete_ = std::move(f); }
    void SetProgress(int percent) override;
    void SetPixels(int y, int x0, const std::uint32_t* colors, int n) override;
    void PumpEvents() override;
    double Seconds() override;
    void RenderComplete(double seconds) override;
    bool DeepExact() override { return deepExact_ && deepExact_(); }
    void RowCounts(const std::int16_t* counts, int n, std::int32_t limit) override {
        if (counts_) counts_(counts, nullptr, n, limit);
    }
    void RowCounts(const std::int32_t* counts, int n, std::int32_t limit) override {
        if (counts_) counts_(nullptr, counts, n, limit);
    }
    // Where the counts of each row drawn go (one of the two pointers set).
    void SetCounts(std::function<void(const std::int16_t*, const std::int32_t*, int, std::int32_t)> counts) {
        counts_ = std::move(counts);
    }
    // The window's Exact setting for deep views.
    void SetExact(std::function<bool()> exact) { deepExact_ = std::move(exact); }
    // The loop's last progress is that of its last row (99 for 256 rows):
    // a render that ran to its end shows 100%.
    void ShowDone();
    // A render begins: the staged progress of a deep view starts anew (its
    // clock at the first report).
    void BeginRender();
    // A deep view's stages before its rows, and why one could not be drawn.
    void DeepProgress(DeepStage stage, double fraction) override;
    void DeepFailed(DeepOutcome outcome) override;

private:
    const View& view_;
    std::function<void()> pumped_;
    std::function<ColorMode()> mode_;
    std::function<SmoothStyle()> smooth_;
    double* KeptIn(std::vector<double>& v, int y, int x0, int n);
    std::vector<double> kept_, keptDe_;
    int keptWidth_ = 0, keptHeight_ = 0;
    std::function<void()> onComplete_;
    ProgressPanel& progress_;
    RenderWindow& surface_;
    platform::Services services_;
    void ShowStaged(double now);

    std::function<bool()> deepExact_;
    std::function<void(const std::int16_t*, const std::int32_t*, int, std::int32_t)> counts_;
    // Views the deep loop draws show their stage and time left as well; the
    // views of doubles keep their bare percentage.
    picture::StagedProgress staged_;
};

}  // namespace veltrin::ui

#include "engine/RenderFractal.h"

#include "engine/AutoStyle.h"
#include "engine/Distance.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "engine/DeepRender.h"
#include "engine/Mapping.h"
#include "files/ScopeExit.h"
#include "engine/RowPipeline.h"

namespace veltrin {

int RowProgress(std::int16_t row, std::int16_t height) {
    const float p = static_cast<float>(row) / static_cast<float>(height) * 100.0f;
    return static_cast<int>(p);
}

namespace {

// A stop seen before a row's first pixel: the row is shown empty and the
// render ends.
bool StoppedAtRowStart(const EngineState& s, RenderHost& host, const std::uint32_t* colors) {
    if (!s.renderStopped) return false;
    host.SetPixels(s.pixRow, 1, colors, 0);
    return true;
}

// The columns a row colours. A stop set by the progress call itself ends the
// row after its first pixel, as the pixel-by-pixel loop would.
struct RowSpan {
    int drawn;
    bool stopNow;
};

RowSpan SpanOf(const EngineState& s, std::int16_t colEnd, std::vector<std::uint32_t>& rowColors) {
    if (rowColors.size() < static_cast<std::size_t>(colEnd)) rowColors.resize(static_cast<std::size_t>(colEnd));
    const bool stopNow = s.renderStopped && colEnd > 1;
    return {stopNow ? 1 : colEnd, stopNow};
}

// The palette the row's mode reads, as the pump leaves the state's.
void TakePalettes(Palettes& palettes, const EngineState& s, ColorMode mode) {
    if (mode == ColorMode::Colors256) {
        palettes.colors = s.palette256;
    } else if (mode == ColorMode::TrueColors || mode == ColorMode::SmoothColors) {
        palettes.ramp = s.truePalette;
    }
}

// After a row's colours: the column and plane point where the pixel-by-pixel
// loop leaves them. False when a stop ended the row: its pixels are shown and
// the render ends.
bool FinishRow(EngineState& s, RenderHost& host, const std::uint32_t* colors, RowSpan span) {
    s.pixCol = static_cast<std::int16_t>(span.drawn);
    s.planeX = PixelToPlane(s.xMin, s.xMax, s.pixCol, s.resWidth);
    s.pixCol = static_cast<std::int16_t>(span.drawn + 1);
    if (span.stopNow) {
        host.SetPixels(s.pixRow, 1, colors, span.drawn);
        return false;
    }
    return true;
}

// Shows the row and answers events. False after the last row a 16-bit
// counter can hold, which ends the loop instead of wrapping round to a
// negative row.
bool ShowRow(const EngineState& s, RenderHost& host, const std::uint32_t* colors, int drawn) {
    host.SetPixels(s.pixRow, 1, colors, drawn);
    host.PumpEvents();
    return s.pixRow != std::numeric_limits<std::int16_t>::max();
}

// A render that ran to its end: an animation's frame says nothing; otherwise
// the time is reported and the render is over.
bool Complete(EngineState& s, RenderHost& host, double t0) {
    if (s.animating) return true;
    host.RenderComplete(host.Seconds() - t0);
    s.renderStopped = true;
    return true;
}

// Makes the pipeline's kept deep picture the one of job, preparing it on a
// worker while this thread pumps events. False when the render was stopped
// meanwhile (the worker is cancelled) or the job could not be prepared: the
// host is told why, and the render ends as a stop ends it.
bool EnsureDeep(EngineState& s, RenderHost& host, RowPipeline& pipeline, const DeepJob& job) {
    std::shared_ptr<const DeepPicture>& kept = pipeline.KeptDeep();
    if (kept && kept->Job() == job) return true;
    kept.reset();
    pipeline.Cancel();
    const auto failed = [&](DeepOutcome outcome) {
        s.renderStopped = true;
        host.DeepFailed(outcome);
        return false;
    };
    std::unique_ptr<DeepPreparation> prep;
    try {
        prep = std::make_unique<DeepPreparation>(job, &pipeline.References());
    } catch (const std::bad_alloc&) {
        return failed(DeepOutcome::OutOfMemory);
    } catch (...) {
        return failed(DeepOutcome::Failed);  // no thread to prepare on
    }
    for (;;) {
        const bool done = prep->Done();
        host.DeepProgress(prep->Stage(), prep->Fraction());
        if (done) break;
        host.PumpEvents();
        if (s.renderStopped) return false;
        if (!prep->Done()) std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    const DeepOutcome outcome = prep->Outcome();
    if (outcome != DeepOutcome::Ready) return outcome == DeepOutcome::Cancelled ? false : failed(outcome);
    pipeline.KeptDeep() = prep->Result();
    return true;
}

// How long a wide row is waited for before the wait answers events.
constexpr auto kWideRowPatience = std::chrono::milliseconds(250);

bool RenderDeep(EngineState& s, RenderHost& host, RowPipeline& pipeline) {
    double t0 = 0;
    if (!s.animating) t0 = host.Seconds();
    const files::ScopeExit cancelOnExit([&pipeline] { pipeline.Cancel(); });
    std::vector<std::uint32_t> rowColors;
    Palettes palettes{};
    const std::int16_t rowEnd = static_cast<std::int16_t>(s.resHeight - 1);
    const std::int16_t colEnd = static_cast<std::int16_t>(s.resWidth - 1);
    for (s.pixRow = 1; s.pixRow <= rowEnd; ++s.pixRow) {
        s.planeY = PixelToPlane(s.yMin, s.yMax, s.pixRow, s.resHeight);
        const FractalKind kind = host.Kind();
        const ColorMode mode = host.Mode();
        s.pixCol = 1;
        int drawn = 0;
        if (colEnd >= 1) {
            if (StoppedAtRowStart(s, host, rowColors.data())) return false;
            // The pump may have changed the view (a nested render drew it).
            // Distance mode draws the state's own view here too, for its
            // derivative.
            const SmoothStyle style = host.Smooth();
            const View* deepView = host.DeepView();
            View own;
            if (!DrawnWide(deepView)) {
                if (!style.distance) return false;
                own = View::Of(s, kind);
                own.limit = s.maxIter;
            }
            const View* view = DrawnWide(deepView) ? deepView : &own;
            const bool distance = style.distance;
            const bool magnitudes = NeedsMagnitudes(mode) || distance;
            const bool deepRun = view->location.has_value();
            std::int32_t limit = view->limit;
            std::shared_ptr<const DeepPicture> pic;
            CountParams now{};
            if (deepRun) {
                const DeepJob job = DeepJobOf(*view, kind, s.resWidth, s.resHeight, host.DeepExact());
                if (!EnsureDeep(s, host, pipeline, job)) return false;
                pic = pipeline.KeptDeep();
                if (!pipeline.CoversDeep(pic.get(), magnitudes, s.pixRow) || pipeline.Distances() != distance) {
                    pipeline.SetDistances(distance);
                    pipeline.StartDeep(pic, magnitudes, s.pixRow, rowEnd);
                }
                limit = job.limit;
            } else {
                // The state's view of doubles, as the 16-bit loop maps it,
                // counted to the host's limit.
                now = CountParams::Of(s, kind);
                now.limit = view->limit;
                if (!pipeline.CoversWide(now, magnitudes, s.pixRow) || pipeline.Distances() != distance) {
                    pipeline.SetDistances(distance);
                    pipeline.StartWide(now, magnitudes, s.pixRow, rowEnd);
                }
            }
            host.SetProgress(RowProgress(s.pixRow, s.resHeight));
            // A deep row may take seconds: wait for it answering events, so
            // that Stop and Esc end it at once. A wide row does so only once
            // it is slow (a limit of millions), so that rows of a usual
            // picture pump once each, as the 16-bit loop does. A stop set by
            // the progress call itself still shows the row's first pixel, as
            // the pixel-by-pixel loop does, so only a stop that comes while
            // waiting ends the wait: how long the row takes never changes
            // what is shown.
            const bool stoppedByProgress = s.renderStopped;
            const auto waitFrom = std::chrono::steady_clock::now();
            while (!pipeline.DeepRowReady(s.pixRow)) {
                if (!deepRun && std::chrono::steady_clock::now() - waitFrom < kWideRowPatience) {
                    std::this_thread::sleep_for(std::chrono::microseconds(50));
                    continue;
                }
                if (deepRun) host.PumpEvents();
                else host.PumpWhileWaiting();
                const bool covered = (deepRun ? pipeline.CoversDeep(pic.get(), magnitudes, s.pixRow)
                                              : pipeline.CoversWide(now, magnitudes, s.pixRow)) &&
                                     pipeline.Distances() == distance;
                if ((s.renderStopped && !stoppedByProgress) || !covered) {
                    pipeline.Cancel();
                    host.SetPixels(s.pixRow, 1, rowColors.data(), 0);
                    return false;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            const std::int32_t* counts = pipeline.DeepRow(s.pixRow);
            const double* smooth = magnitudes ? pipeline.DeepSmooth(s.pixRow) : nullptr;
            const RowSpan span = SpanOf(s, colEnd, rowColors);
            drawn = span.drawn;
            host.RowCounts(counts, drawn, limit);
            TakePalettes(palettes, s, mode);
            if (distance) {
                const double* de = pipeline.DeepDistances(s.pixRow);
                DistanceChannelsRow(s.truePalette, counts, smooth, de, drawn, limit, style, rowColors.data());
                if (double* keep = host.KeptDistance(s.pixRow, 1, drawn)) std::copy(de, de + drawn, keep);
            } else {
                ColorChannels(palettes, mode, counts, smooth, drawn, limit, rowColors.data(), style);
            }
            if (smooth && (mode == ColorMode::SmoothColors || distance))
                if (double* keep = host.KeptTransfer(s.pixRow, 1, drawn))
                    for (int i = 0; i < drawn; ++i)
                        keep[i] = counts[i] < limit ? TransferValue(style.transfer, counts[i] + smooth[i])
                                                    : std::numeric_limits<double>::quiet_NaN();
            if (!FinishRow(s, host, rowColors.data(), span)) return false;
        }
        if (!ShowRow(s, host, rowColors.data(), drawn)) break;
    }
    return Complete(s, host, t0);
}

}  // namespace

bool DrawnWide(const View* v) {
    return v && (v->location || v->limit > std::numeric_limits<std::int16_t>::max());
}

bool RenderFractal(EngineState& s, RenderHost& host, RowPipeline& pipeline) {
    if (DrawnWide(host.DeepView()) || host.Smooth().distance) return RenderDeep(s, host, pipeline);
    double t0 = 0;
    if (!s.animating) t0 = host.Seconds();

    // Counts are computed ahead; this thread colours and shows them row by
    // row. No worker runs on once this render is over, and whatever render is
    // still on the stack finds the rows it had computed ahead dropped.
    const files::ScopeExit cancelOnExit([&pipeline] { pipeline.Cancel(); });
    std::vector<std::uint32_t> rowColors;
    const std::int16_t rowEnd = static_cast<std::int16_t>(s.resHeight - 1);
    for (s.pixRow = 1; s.pixRow <= rowEnd; ++s.pixRow) {
        s.planeY = PixelToPlane(s.yMin, s.yMax, s.pixRow, s.resHeight);
        const std::int16_t colEnd = static_cast<std::int16_t>(s.resWidth - 1);
        // Kind, mode and stop can only change inside the pump, so reading
        // them once per row is the same as reading them at every pixel.
        const FractalKind kind = host.Kind();
        const ColorMode mode = host.Mode();
        s.pixCol = 1;
        int drawn = 0;
        if (colEnd >= 1) {
            if (StoppedAtRowStart(s, host, rowColors.data())) return false;
            // Anything the pump changed that the counts depend on (a nested
            // render included) drops the rows computed ahead.
            // Smooth Colors are computed ahead with the counts; a change to
            // them in the pump restarts the rows ahead with them.
            CountParams now = CountParams::Of(s, kind);
            if (mode == ColorMode::SmoothColors) {
                now.smoothRamp = &s.truePalette;
                now.smoothStyle = host.Smooth();
            }
            if (!pipeline.Covers(now, s.pixRow)) pipeline.Start(now, s.pixRow, rowEnd);
            host.SetProgress(RowProgress(s.pixRow, s.resHeight));
            const std::int16_t* counts = pipeline.Row(s.pixRow);
            const std::uint32_t* smooth = now.smoothRamp ? pipeline.SmoothColors(s.pixRow) : nullptr;
            const RowSpan span = SpanOf(s, colEnd, rowColors);
            drawn = span.drawn;
            host.RowCounts(counts, drawn, s.maxIter);
            if (smooth) {
                std::copy(smooth, smooth + drawn, rowColors.data());
                if (double* keep = host.KeptTransfer(s.pixRow, 1, drawn))
                    TransferRow(now.smoothStyle.transfer, counts, pipeline.SmoothMagnitudes(s.pixRow), drawn,
                                s.maxIter, keep);
            } else {
                // The palette the pump leaves in the state, read in place.
                ColorRow(s, mode, counts, drawn, s.maxIter, rowColors.data());
            }
            if (!FinishRow(s, host, rowColors.data(), span)) return false;
        }
        if (!ShowRow(s, host, rowColors.data(), drawn)) break;
    }
    return Complete(s, host, t0);
}

}  // namespace veltrin

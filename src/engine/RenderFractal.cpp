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

// What the one row loop asks of each kind of rows. Each row: Start (the rows
// computed ahead for the settings in force, before the row's progress), Wait
// (its counts, after the progress), then Color (the columns shown). A false
// from Start or Wait ends the render there, as a stop does.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual bool Start(FractalKind kind, ColorMode mode) = 0;
    virtual bool Wait() = 0;
    virtual void Color(int drawn, std::uint32_t* colors) = 0;
};

// What every source reads: the state, the host, the pipeline, the view.
struct Loop {
    EngineState& s;
    RenderHost& host;
    RowPipeline& pipeline;
    const View& view;
    std::int16_t rowEnd;
    std::vector<std::uint32_t>& rowColors;
    Palettes& palettes;  // as the rows' modes last took them from the state
};

// The engine state's own view in 16-bit counts, the loop's first kind of rows.
class Rows16 final : public RowSource {
public:
    explicit Rows16(const Loop& l) : l_(l) {}
    bool Start(FractalKind kind, ColorMode mode) override {
        mode_ = mode;
        // Anything the pump changed that the counts depend on (a nested
        // render included) drops the rows computed ahead. Smooth Colors are
        // computed ahead with the counts; a change to them in the pump
        // restarts the rows ahead with them.
        now_ = CountParams::Of(l_.s, kind);
        if (mode == ColorMode::SmoothColors) {
            now_.smoothRamp = &l_.s.truePalette;
            now_.smoothStyle = l_.host.Smooth();
        }
        if (!l_.pipeline.Covers(now_, l_.s.pixRow)) l_.pipeline.Start(now_, l_.s.pixRow, l_.rowEnd);
        return true;
    }
    bool Wait() override {
        counts_ = l_.pipeline.Row(l_.s.pixRow);
        return true;
    }
    void Color(int drawn, std::uint32_t* colors) override {
        EngineState& s = l_.s;
        l_.host.RowCounts(counts_, drawn, s.maxIter);
        if (now_.smoothRamp) {
            const std::uint32_t* smooth = l_.pipeline.SmoothColors(s.pixRow);
            std::copy(smooth, smooth + drawn, colors);
            if (double* keep = l_.host.KeptTransfer(s.pixRow, 1, drawn))
                TransferRow(now_.smoothStyle.transfer, counts_, l_.pipeline.SmoothMagnitudes(s.pixRow), drawn,
                            s.maxIter, keep);
        } else {
            // The palette the pump leaves in the state, read in place.
            ColorRow(s, mode_, counts_, drawn, s.maxIter, colors);
        }
    }

private:
    const Loop& l_;
    ColorMode mode_{};
    CountParams now_{};
    const std::int16_t* counts_ = nullptr;
};

// Rows in 32-bit counts, computed ahead on every core: the deep and the wide
// rows differ only in what they count and how long a row may take.
class Rows32 : public RowSource {
public:
    explicit Rows32(const Loop& l) : l_(l) {}
    // The host's smooth style for this row, read once per row.
    void Take(const SmoothStyle& style) { style_ = style; }
    bool Start(FractalKind kind, ColorMode mode) override {
        mode_ = mode;
        distance_ = style_.distance;
        magnitudes_ = NeedsMagnitudes(mode) || distance_;
        if (!Prepare(kind)) return false;
        if (!Current()) {
            l_.pipeline.SetDistances(distance_);
            StartRows();
        }
        return true;
    }
    bool Wait() override {
        // A deep row may take seconds: wait for it answering events, so that
        // Stop and Esc end it at once. A wide row does so only once it is
        // slow (a limit of millions), so that rows of a usual picture pump
        // once each, as the 16-bit loop does. A stop set by the progress call
        // itself still shows the row's first pixel, as the pixel-by-pixel
        // loop does, so only a stop that comes while waiting ends the wait:
        // how long the row takes never changes what is shown.
        EngineState& s = l_.s;
        RowPipeline& pipeline = l_.pipeline;
        const bool stoppedByProgress = s.renderStopped;
        const auto waitFrom = std::chrono::steady_clock::now();
        while (!pipeline.DeepRowReady(s.pixRow)) {
            if (Patient() && std::chrono::steady_clock::now() - waitFrom < kWideRowPatience) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            PumpWaiting();
            if ((s.renderStopped && !stoppedByProgress) || !Current()) {
                pipeline.Cancel();
                l_.host.SetPixels(s.pixRow, 1, l_.rowColors.data(), 0);
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }
    void Color(int drawn, std::uint32_t* colors) override {
        EngineState& s = l_.s;
        RenderHost& host = l_.host;
        RowPipeline& pipeline = l_.pipeline;
        const std::int32_t* counts = pipeline.DeepRow(s.pixRow);
        const double* smooth = magnitudes_ ? pipeline.DeepSmooth(s.pixRow) : nullptr;
        host.RowCounts(counts, drawn, limit_);
        Palettes& palettes = l_.palettes;
        TakePalettes(palettes, s, mode_);
        if (distance_) {
            const double* de = pipeline.DeepDistances(s.pixRow);
            DistanceChannelsRow(s.truePalette, counts, smooth, de, drawn, limit_, style_, colors);
            if (double* keep = host.KeptDistance(s.pixRow, 1, drawn)) std::copy(de, de + drawn, keep);
        } else {
            ColorChannels(palettes, mode_, counts, smooth, drawn, limit_, colors, style_);
        }
        if (smooth && (mode_ == ColorMode::SmoothColors || distance_))
            if (double* keep = host.KeptTransfer(s.pixRow, 1, drawn))
                for (int i = 0; i < drawn; ++i)
                    keep[i] = counts[i] < limit_ ? TransferValue(style_.transfer, counts[i] + smooth[i])
                                                 : std::numeric_limits<double>::quiet_NaN();
    }

protected:
    // What this row's rows are counted from, and to which limit; false ends
    // the render.
    virtual bool Prepare(FractalKind kind) = 0;
    // Starts the rows ahead from this row.
    virtual void StartRows() = 0;
    // Whether the rows ahead are this row's, as Prepare left them.
    virtual bool Covered() const = 0;
    bool Current() const { return Covered() && l_.pipeline.Distances() == distance_; }
    // Whether a row is first waited for without answering events.
    virtual bool Patient() const = 0;
    virtual void PumpWaiting() = 0;

    const Loop& l_;
    ColorMode mode_{};
    SmoothStyle style_{};
    bool distance_ = false, magnitudes_ = false;
    std::int32_t limit_ = 0;
};

// A view with a location, from the deep engine: its reference and table are
// prepared first, answering events.
class DeepRows final : public Rows32 {
public:
    using Rows32::Rows32;

private:
    bool Prepare(FractalKind kind) override {
        EngineState& s = l_.s;
        pic_.reset();  // no picture outlives its replacement's preparation
        const DeepJob job = DeepJobOf(l_.view, kind, s.resWidth, s.resHeight, l_.host.DeepExact());
        if (!EnsureDeep(s, l_.host, l_.pipeline, job)) return false;
        pic_ = l_.pipeline.KeptDeep();
        limit_ = job.limit;
        return true;
    }
    void StartRows() override { l_.pipeline.StartDeep(pic_, magnitudes_, l_.s.pixRow, l_.rowEnd); }
    bool Covered() const override { return l_.pipeline.CoversDeep(pic_.get(), magnitudes_, l_.s.pixRow); }
    bool Patient() const override { return false; }
    void PumpWaiting() override { l_.host.PumpEvents(); }

    std::shared_ptr<const DeepPicture> pic_;
};

// The state's view of doubles, as the 16-bit loop maps it, counted to the
// view's limit (distance mode: to the state's, for the derivative).
class WideRows final : public Rows32 {
public:
    using Rows32::Rows32;

private:
    bool Prepare(FractalKind kind) override {
        now_ = CountParams::Of(l_.s, kind);
        now_.limit = DrawnWide(&l_.view) ? l_.view.limit : l_.s.maxIter;
        limit_ = now_.limit;
        return true;
    }
    void StartRows() override { l_.pipeline.StartWide(now_, magnitudes_, l_.s.pixRow, l_.rowEnd); }
    bool Covered() const override { return l_.pipeline.CoversWide(now_, magnitudes_, l_.s.pixRow); }
    bool Patient() const override { return true; }
    void PumpWaiting() override { l_.host.PumpWhileWaiting(); }

    CountParams now_{};
};

// The one row loop: rows 1 .. height-1 with the state's own counters, each
// asked of the source that draws it, its pixels shown and events pumped once.
// The view is read after every pump (the only place anything can change it):
// a 16-bit render stays one; a 32-bit render takes each row from the deep or
// the wide source as the view then is, and ends when the view is one it no
// longer draws.
bool RunRows(EngineState& s, RenderHost& host, RowPipeline& pipeline, const View& view, bool wide) {
    double t0 = 0;
    if (!s.animating) t0 = host.Seconds();
    // Counts are computed ahead; this thread colours and shows them row by
    // row. No worker runs on once this render is over, and whatever render is
    // still on the stack finds the rows it had computed ahead dropped.
    const files::ScopeExit cancelOnExit([&pipeline] { pipeline.Cancel(); });
    std::vector<std::uint32_t> rowColors;
    Palettes palettes{};
    const std::int16_t rowEnd = static_cast<std::int16_t>(s.resHeight - 1);
    // The 32-bit rows keep the width the render began with.
    const std::int16_t wideColEnd = static_cast<std::int16_t>(s.resWidth - 1);
    const Loop loop{s, host, pipeline, view, rowEnd, rowColors, palettes};
    Rows16 rows16(loop);
    DeepRows deepRows(loop);
    WideRows wideRows(loop);
    for (s.pixRow = 1; s.pixRow <= rowEnd; ++s.pixRow) {
        s.planeY = PixelToPlane(s.yMin, s.yMax, s.pixRow, s.resHeight);
        const std::int16_t colEnd = wide ? wideColEnd : static_cast<std::int16_t>(s.resWidth - 1);
        // Kind, mode and stop can only change inside the pump, so reading
        // them once per row is the same as reading them at every pixel.
        const FractalKind kind = view.kind;
        const ColorMode mode = host.Mode();
        s.pixCol = 1;
        int drawn = 0;
        if (colEnd >= 1) {
            if (StoppedAtRowStart(s, host, rowColors.data())) return false;
            RowSource* source = &rows16;
            if (wide) {
                // The pump may have changed the view (a nested render drew
                // it). Distance mode draws the state's own view here too,
                // for its derivative.
                const SmoothStyle style = host.Smooth();
                if (!DrawnWide(&view) && !style.distance) return false;
                Rows32& rows = view.Deep() ? static_cast<Rows32&>(deepRows) : wideRows;
                rows.Take(style);
                source = &rows;
            }
            if (!source->Start(kind, mode)) return false;
            host.SetProgress(RowProgress(s.pixRow, s.resHeight));
            if (!source->Wait()) return false;
            const RowSpan span = SpanOf(s, colEnd, rowColors);
            drawn = span.drawn;
            source->Color(drawn, rowColors.data());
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
    const View& view = host.Source();
    return RunRows(s, host, pipeline, view, DrawnWide(&view) || host.Smooth().distance);
}

}  // namespace veltrin

#pragma once

#include <cstdint>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/View.h"
#include "deep/DeepPicture.h"
#include "engine/DeepRender.h"

namespace veltrin {

class RowPipeline;

// What the render loop needs from the windows. The main window implements
// it; tests use a fake, so the loop runs without Qt.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    // The one view the host shows, asked for once when a render starts; the
    // loop reads it again after every pump, the only place anything can
    // change it, so the reference must stay valid (and current) for the
    // render's length. Its kind is the kind drawn. A view with a location is
    // drawn deep; one without a location and a limit above 32767 draws the
    // state's bounds and constant counted to that limit in 32-bit counts;
    // any other is the state's view (its bounds, constant and maxIter, which
    // the host writes from this view).
    virtual const View& Source() = 0;
    // Read once per row: nothing else runs in the middle of a row.
    virtual ColorMode Mode() = 0;
    // How Smooth Colors are drawn (density, transfer), read with the mode
    // while it is Smooth Colors.
    virtual SmoothStyle Smooth() { return {}; }
    // Where a Smooth Colors row keeps the transfer's value t0 (before the
    // density; NaN inside) of its pixels x0 .. x0 + n - 1 of row y, so that
    // the host can recolour the picture when it completes; nullptr (the
    // default) keeps none.
    virtual double* KeptTransfer(int y, int x0, int n) {
        (void)y, (void)x0, (void)n;
        return nullptr;
    }
    // The same for the distance estimates of a distance-mode row.
    virtual double* KeptDistance(int y, int x0, int n) {
        (void)y, (void)x0, (void)n;
        return nullptr;
    }
    virtual void SetProgress(int percent) = 0;
    // Sets pixels (x0 .. x0 + n - 1, y) to packed colours; pixels outside the
    // surface are dropped.
    virtual void SetPixels(int y, int x0, const std::uint32_t* colors, int n) = 0;
    virtual void PumpEvents() = 0;
    // Monotonic seconds.
    virtual double Seconds() = 0;
    // A render that was not an animation frame ran to its end; the host
    // tells the user how long it took.
    virtual void RenderComplete(double seconds) = 0;
    // Answers events while a slow 32-bit row of a view of doubles is waited
    // for; by default PumpEvents. Unlike the pump after each row, how often
    // it runs depends on the machine's speed.
    virtual void PumpWhileWaiting() { PumpEvents(); }
    // The counts of columns 1 .. n of a row just counted at `limit`, before
    // it is coloured: what an automatic limit learns from the picture.
    virtual void RowCounts(const std::int16_t* counts, int n, std::int32_t limit) {
        (void)counts, (void)n, (void)limit;
    }
    virtual void RowCounts(const std::int32_t* counts, int n, std::int32_t limit) {
        (void)counts, (void)n, (void)limit;
    }
    // Whether deep views are drawn without bilinear steps.
    virtual bool DeepExact() { return false; }
    // While a deep view's reference orbit and table are prepared: the stage
    // and its fraction 0 .. 1, every few milliseconds between event pumps.
    virtual void DeepProgress(DeepStage stage, double fraction) {
        (void)stage;
        SetProgress(static_cast<int>(fraction * 100));
    }
    // A deep view that could not be prepared: refused or failed (never
    // Ready or Cancelled). The render then ends as a stop ends it, with
    // renderStopped set; the host tells the user why.
    virtual void DeepFailed(DeepOutcome outcome) { (void)outcome; }
};

// Whether the render loop draws this host view with its 32-bit loop: a deep
// view, or one of doubles whose limit 16-bit counts cannot hold.
bool DrawnWide(const View* v);

// Draws rows 1 .. resHeight-1, columns 1 .. resWidth-1, pumping events after
// every row. The loop counters are the state's pixRow and pixCol, so a render
// started from inside the pump moves the outer one along. The counts are
// computed ahead by the pipeline's workers. Only what the host does inside
// PumpEvents can change what they depend on; rows computed under other
// settings are then dropped. A render started from inside the pump passes
// the same pipeline. True when the loop ran past its last row (a stop, by any
// means, returns false).
bool RenderFractal(EngineState& s, RenderHost& host, RowPipeline& pipeline);

// A deep view draws the same rows and columns from the deep engine: its
// reference is prepared on a worker while events are pumped (a stop cancels
// it at once), then its rows are computed ahead in 32-bit counts. A view of
// doubles with a limit above 32767 goes through the same loop, its rows
// computed ahead in 32-bit counts by the row kernels.

// Progress shown before the pixels of a row: (row / height) * 100 in single
// precision, truncated.
int RowProgress(std::int16_t row, std::int16_t height);

}  // namespace veltrin

#pragma once

#include <cstdint>

#include "engine/Coloring.h"
#include "engine/EngineState.h"

namespace veltrin {

class RowPipeline;

// What the render loop needs from the windows. The main window implements
// it; tests use a fake, so the loop runs without Qt.
class RenderHost {
public:
    virtual ~RenderHost() = default;
    // Read once per row: nothing else runs in the middle of a row.
    virtual FractalKind Kind() = 0;
    virtual ColorMode Mode() = 0;
    // Smooth Colors' density, read with the mode while it is Smooth Colors.
    virtual int SmoothDensity() { return kDefaultDensity; }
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
};

// Draws rows 1 .. resHeight-1, columns 1 .. resWidth-1, pumping events after
// every row. The loop counters are the state's pixRow and pixCol, so a render
// started from inside the pump moves the outer one along. The counts are
// computed ahead by the pipeline's workers. Only what the host does inside
// PumpEvents can change what they depend on; rows computed under other
// settings are then dropped. A render started from inside the pump passes
// the same pipeline. True when the loop ran past its last row (a stop, by any
// means, returns false).
bool RenderFractal(EngineState& s, RenderHost& host, RowPipeline& pipeline);

// Progress shown before the pixels of a row: (row / height) * 100 in single
// precision, truncated.
int RowProgress(std::int16_t row, std::int16_t height);

}  // namespace veltrin

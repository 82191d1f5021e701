#pragma once

#include <cstdint>
#include <string>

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
    virtual void SetProgress(int percent) = 0;
    // Sets pixels (x0 .. x0 + n - 1, y) to packed colours; pixels outside the
    // surface are dropped.
    virtual void SetPixels(int y, int x0, const std::uint32_t* colors, int n) = 0;
    virtual void PumpEvents() = 0;
    // Monotonic seconds.
    virtual double Seconds() = 0;
    virtual void ShowMessage(const std::string& text, int style) = 0;
    // Threads that compute the counts: 0 means all cores, 1 the calling
    // thread alone.
    virtual int Threads() { return 0; }
    // Workers kept from one render to the next (a render started from inside
    // the pump shares them); nullptr: each render makes its own.
    virtual RowPipeline* Pipeline() { return nullptr; }
};

// Draws rows 1 .. resHeight-1, columns 1 .. resWidth-1, pumping events after
// every row. The loop counters are the state's pixRow and pixCol, so a render
// started from inside the pump moves the outer one along. The counts are
// computed ahead on other threads; only the host calls PumpEvents may change
// what they depend on, and rows computed under other settings are dropped.
void RenderFractal(EngineState& s, RenderHost& host);

// Progress shown before the pixels of a row: (row / height) * 100 in single
// precision, truncated.
int RowProgress(std::int16_t row, std::int16_t height);

// "Render complete." message for the elapsed seconds.
std::string RenderCompleteText(double seconds);

}  // namespace veltrin

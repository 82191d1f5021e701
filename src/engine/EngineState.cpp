/*
 * Resets the four bounds in the engine state by resetting a View made from it and copying only the
 * bounds back.
 */
#include "engine/EngineState.h"

#include "engine/View.h"

namespace veltrin {

namespace {
void ResetBounds(EngineState& s, FractalKind kind) {
    View v = View::Of(s, kind);
    ResetView(v);
    s.xMin = v.xMin;
    s.xMax = v.xMax;
    s.yMin = v.yMin;
    s.yMax = v.yMax;
}
}  // namespace

void ResetMandelbrotView(EngineState& s) { ResetBounds(s, FractalKind::MandelbrotSet); }

void ResetJuliaView(EngineState& s) { ResetBounds(s, FractalKind::JuliaSet); }

}  // namespace veltrin

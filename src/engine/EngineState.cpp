#include "engine/EngineState.h"

namespace veltrin {

void ResetMandelbrotView(EngineState& s) {
    s.xMin = -1.5;
    s.xMax = 0.5;
    s.yMin = -1.0;
    s.yMax = 1.0;
}

void ResetJuliaView(EngineState& s) {
    s.xMin = -1.5 - s.juliaCx;
    s.xMax = 1.5 - s.juliaCx;
    s.yMin = -1.5 - s.juliaCy;
    s.yMax = 1.5 - s.juliaCy;
}

}  // namespace veltrin

#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "palette/Records.h"

namespace veltrin {

constexpr int kTruePaletteSize = 2049;  // indices 0..2048

// Everything a picture depends on and the flags the windows coordinate by.
// main() creates the program's instance and passes it by reference to every
// window (tests and the benchmark make their own); nothing copies it whole:
// a view is taken out as a View, the palettes as Palettes. A
// value-initialised instance holds the start-up values.
struct EngineState {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool renderStopped = false;
    std::array<PalEntry, kTruePaletteSize> truePalette{};
    Palette256 palette256{};
    BitmapFileHeader bmpFileHeader{};
    BitmapInfoHeader bmpInfoHeader{};
    double planeX = 0, planeY = 0;
    double juliaCx = 0, juliaCy = 0;
    std::int16_t pixCol = 0, pixRow = 0;
    std::int16_t resWidth = 0, resHeight = 0;
    std::int16_t maxIter = 0;
    std::array<double, 5> savedBounds{};  // 1..4: xMin, xMax, yMin, yMax; 0 unused
    std::int16_t lastX = 0, lastY = 0;
    std::int16_t zoomFactor = 0;
    bool zoomReset = false;
    bool animating = false;
    std::string startDir;
};

// The bounds of ResetView's start-up views (engine/View.h). The Julia view
// uses the constant in force now; not recomputed when it changes later.
void ResetMandelbrotView(EngineState& s);
void ResetJuliaView(EngineState& s);

}  // namespace veltrin

#pragma once

#include <cstdint>

namespace veltrin {

// One row of the picture as the render loop maps it: column col sits on
// planeX = xMin + col * (xMax - xMin) / (resWidth - 1), row on planeY.
struct RowParams {
    bool julia = false;
    double xMin = 0, xMax = 0;
    double planeY = 0;
    int resWidth = 0;
    std::int16_t limit = 0;
    double cx = 0, cy = 0;  // Julia constant; unused for the Mandelbrot set
};

// Writes the counts of columns colBegin .. colEnd - 1 to counts[0 ..]; each
// equals MandelbrotCount / JuliaCount of that pixel exactly. Runs the best
// SIMD target of this CPU (chosen at run time).
void CountRow(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts);

}  // namespace veltrin

#pragma once

#include <atomic>
#include <cstdint>

namespace veltrin {

// Every orbit the row kernels count looks at its row's stop flag at least
// once in this many of its iterations, so that a stop ends a row promptly
// whatever the limit.
constexpr std::int64_t kStopLookIterations = std::int64_t{1} << 16;

// One row of the picture as the render loop maps it: column col sits on
// planeX = xMin + col * (xMax - xMin) / (resWidth - 1), row on planeY.
struct RowParams {
    bool julia = false;
    double xMin = 0, xMax = 0;
    double planeY = 0;
    int resWidth = 0;
    // At most 32767 for 16-bit counts; up to 2,147,483,647 for 32-bit ones.
    std::int32_t limit = 0;
    double cx = 0, cy = 0;  // Julia constant; unused for the Mandelbrot set
    // A fraction of a column added to every column index before it is mapped
    // (antialiasing samples): planeX = xMin + (col + colShift) * (xMax -
    // xMin) / (resWidth - 1). 0 adds nothing, bit for bit.
    double colShift = 0;
    // Set from any thread: the kernel returns within kStopLookIterations
    // iterations of each orbit in flight, the counts of the row unspecified.
    const std::atomic<bool>* stop = nullptr;
};

// For tests: called at every look at the stop flag, on the counting
// thread, with the iterations the looking orbits have taken since the
// previous look of the same call (at most kStopLookIterations). Null: none.
using StopLookHook = void (*)(std::int64_t iterationsSinceLastLook);
void SetStopLookHook(StopLookHook hook);

// Writes the counts of columns colBegin .. colEnd - 1 to counts[0 ..]; each
// equals MandelbrotCount / JuliaCount of that pixel exactly. Runs the best
// SIMD target of this CPU (chosen at run time).
void CountRow(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts);

// The same counts, and x^2 + y^2 of each escaped orbit's final z in
// magnitudes[0 ..], equal to MandelbrotOrbit / JuliaOrbit bit for bit (NaN
// where they give NaN). Entries of pixels that reached the limit are
// unspecified: those pixels are inside. magnitudes == nullptr counts only.
void CountRow(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts, double* magnitudes);

// Both forms with 32-bit counts, for any limit: equal to MandelbrotCount32 /
// JuliaCount32 (and their orbit forms) bit for bit, on every SIMD target.
void CountRow(const RowParams& p, int colBegin, int colEnd, std::int32_t* counts);
void CountRow(const RowParams& p, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes);

}  // namespace veltrin

#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "deep/Place.h"
#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/RowKernels.h"

namespace veltrin {

// Every picture's start-up Julia constant (the cx and cy fields show it in
// the user's locale) and limit (the Max Iterations field's start-up text).
inline constexpr double kDefaultCx = -0.74543, kDefaultCy = 0.11301;
inline constexpr std::int32_t kDefaultLimit = 2048;

// Whether two doubles are the same bits (a NaN equals itself, 0 and -0 differ).
bool SameBits(double a, double b);

// What a picture shows, shared by the window, its history, the pictures'
// parameters, the command line and the benchmark. A view that doubles
// resolve is its bounds; a deep one also carries its location, which is then
// what is drawn (the bounds are its nearest doubles, for display).
// Value-initialised it is the program's start-up view.
struct View {
    FractalKind kind = FractalKind::MandelbrotSet;
    double xMin = -1.5, xMax = 0.5, yMin = -1.0, yMax = 1.0;
    double cx = kDefaultCx, cy = kDefaultCy;  // the Julia constant; the Mandelbrot set ignores it
    std::int32_t limit = kDefaultLimit;
    std::optional<Location> location;

    bool Deep() const { return location.has_value(); }

    // The view the engine state draws as `kind`. A Mandelbrot view carries
    // no constant (both zero): the same picture is one view.
    static View Of(const EngineState& s, FractalKind kind);
    // Puts the bounds and the limit into the engine state, and a Julia
    // view's constant (a Mandelbrot view leaves the state's as it is).
    void ApplyTo(EngineState& s) const;
    // Bit for bit, so a NaN view is the same as itself; the location by its
    // texts.
    bool SameAs(const View& o) const;
    bool operator==(const View&) const = default;
};

// The start-up view of the kind: the Mandelbrot view, or the Julia view
// centred on minus the constant in force now. The bounds only.
void ResetView(View& v);

// The kernel parameters of picture row `row` of a width x height picture of
// v: column col on xMin + col * (xMax - xMin) / (width - 1), the row on
// yMin + row * (yMax - yMin) / (height - 1), as the render loop maps them.
RowParams RowOf(const View& v, int width, int height, int row);

// The Julia constant of frame k (counted from 0) of an animation that starts
// at c0 and moves by step a frame, on each axis.
inline double FrameConstant(double c0, double step, long long k) { return c0 + step * static_cast<double>(k); }

}  // namespace veltrin

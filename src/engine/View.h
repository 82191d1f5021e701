#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "engine/Coloring.h"
#include "engine/RowKernels.h"

namespace veltrin {

// A deep view, kept exactly as given: no digit of it is rounded to a double.
// The centre and the radius are decimal text with a dot and no group
// separators ("-1.99996619445037030418", "1.43e-433"); the radius is half the
// picture's height. The engine reads them at the precision the view needs.
struct Location {
    std::string re, im;
    std::string radius;
    double aspect = 1;  // x spacing over y spacing of the pixels
    // The Julia constant as written (the cx/cy texts or --c); empty: the
    // view's doubles cx, cy exactly.
    std::string cre, cim;

    bool operator==(const Location&) const = default;
};

// What a picture shows, shared by the window, its history, the pictures'
// parameters, the command line and the benchmark. A view that doubles
// resolve is its bounds; a deep one also carries its location, which is then
// what is drawn (the bounds are its nearest doubles, for display).
struct View {
    FractalKind kind = FractalKind::MandelbrotSet;
    double xMin = -1.5, xMax = 0.5, yMin = -1.0, yMax = 1.0;
    double cx = -0.74543, cy = 0.11301;  // the Julia constant; the Mandelbrot set ignores it
    std::int32_t limit = 2048;
    std::optional<Location> location;

    bool Deep() const { return location.has_value(); }
};

// The start-up view of the kind: the Mandelbrot view, or the Julia view
// centred on minus the constant in force now.
void ResetView(View& v);

// The kernel parameters of picture row `row` of a width x height picture of
// v, mapped as the render loop maps it.
RowParams RowOf(const View& v, int width, int height, int row);

}  // namespace veltrin

#pragma once

// Points near a reference's centre, as the counts take them.

#include <cstdint>

namespace veltrin::deep {

// A number rounded to 53 significant bits with any exponent: m 2^e, with
// |m| in [0.5, 1) or m = 0.
struct Rn53 {
    double m = 0;
    std::int64_t e = 0;
};

// A point to count: its offset from the reference's centre, (x + i y) 2^e
// (doubles with their own exponent, so that points 2^-33000 from the centre
// are as easy as points on a grid), and its own scale h (the spacing of the
// pixels or texels it stands for), which decides the number type it is
// counted in.
struct Point {
    double x = 0, y = 0;
    std::int64_t e = 0;
    Rn53 h;
};

// log2 |offset|, -infinity at the centre itself.
double Log2Abs(const Point& p);

}  // namespace veltrin::deep

#pragma once

#include <string>

namespace veltrin {

// A deep view's place, kept exactly as given: no digit of it is rounded to a
// double. The centre and the radius are decimal text with a dot and no group
// separators ("-1.99996619445037030418", "1.43e-433"); the radius is half the
// picture's height. The engine reads them at the precision the view needs.
// The engine's View holds one, and the deep engine's DeepJob holds the same.
struct Location {
    std::string re, im;
    std::string radius;
    double aspect = 1;  // x spacing over y spacing of the pixels
    // The Julia constant as written (the cx/cy texts or --c); empty: the
    // view's doubles cx, cy exactly.
    std::string cre, cim;

    bool operator==(const Location&) const = default;
};

}  // namespace veltrin

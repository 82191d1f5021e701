#pragma once

#include <string_view>
#include <vector>

#include "palette/PaletteResult.h"
#include "palette/Records.h"

namespace veltrin {

// A Fractint map: no header, one colour a line as "r g b" (spaces or tabs),
// any text after the third value ignored (maps carry comments there). Lines
// end in LF or CRLF; blank lines are skipped. A map is exactly 256 colours:
// having no magic, any text file with numbers would look like a shorter one.
//
// Fewer or more than 256 colour lines, a value that is not a whole number
// from 0 to 255, fewer than three values or a line over
// textlines::kMaxLineBytes is RejectedMap with the reason in error;
// complete says whether text is the whole file.
PaletteResult ParseFractintMap(std::string_view text, bool complete, std::vector<PalEntry>& colors);

}  // namespace veltrin

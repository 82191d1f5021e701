#pragma once

#include <string_view>
#include <vector>

#include "palette/PaletteResult.h"
#include "palette/Records.h"

namespace veltrin {

// A GIMP palette: the line "GIMP Palette", then optional "Name:" and
// "Columns:" lines, "#" comments and blank lines anywhere, and one colour a
// line as "r g b" (spaces or tabs) with an optional name after it. Lines end
// in LF or CRLF; the last may have no line end. A UTF-8 byte order mark
// before the first line is skipped.
//
// Reads at most 256 colours into colors (the rest of the file is not looked
// at). No colours, a value that is not a whole number from 0 to 255, fewer
// than three values or a line over textlines::kMaxLineBytes is
// RejectedGimp with the line in error. complete says whether text is the
// whole file: a file cut at the read limit before its 256th colour is
// refused as too large.
PaletteResult ParseGimpPalette(std::string_view text, bool complete, std::vector<PalEntry>& colors);

}  // namespace veltrin

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/Location.h"

// Deep locations in words and in files: the reasons a location is refused,
// and the .kfr location files people exchange.
namespace veltrin::picture {

// The reason in words (texts/Texts.h), without the field's name.
const char* LocationErrorText(LocationError e);

// A .kfr location file: lines "Re: ", "Im: ", "Zoom: " and "Iterations: "
// (radius = 2 / Zoom); other lines are ignored.
struct KfrResult {
    std::optional<Location> location;
    std::int32_t limit = 0;
    std::string error;  // set when location is empty: one line, naming the fault
};
KfrResult ReadKfr(std::string_view bytes);
// The largest .kfr file read: four texts of kMaxLocationText and the rest.
constexpr std::size_t kMaxKfrBytes = 4 * kMaxLocationText + 65536;

// Reads a .kfr file by its path; the error names what went wrong.
KfrResult ReadKfrFile(const std::string& path);

// The .kfr text of a Mandelbrot view of location l drawn at width x height,
// with CRLF line ends: the centre as the view keeps it, the zoom 2 / radius
// to 20 significant digits, or more up to 40 until the radius read back
// gives the same pixel spacing and bounds, and the limit. A Julia view, or
// one whose pixels are not square, has no such text: error says why.
struct KfrText {
    std::string text;
    std::string error;
};
KfrText KfrOf(const Location& l, FractalKind kind, std::int32_t limit, int width, int height);

// Writes text to path through a temporary file renamed into place; false
// with the reason in error.
bool WriteKfrFile(const std::string& path, const std::string& text, std::string& error);

}  // namespace veltrin::picture

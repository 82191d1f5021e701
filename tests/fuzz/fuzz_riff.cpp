// Any bytes as a RIFF palette: the reader must stay in bounds, and a loaded
// palette has between 1 and 256 colours.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "palette/RiffPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<veltrin::PalEntry> colors;
    const auto r = veltrin::ParseRiffPalette(std::span<const std::uint8_t>(data, size), colors);
    if (r.Ok() != !colors.empty()) std::abort();
    if (colors.size() > 256 || (r.Ok() && r.colorsRead != static_cast<int>(colors.size()))) std::abort();
    if (!r.Ok() && r.error.empty()) std::abort();
    return 0;
}

// Any text as a Fractint map: the reader must terminate, stay in bounds,
// and load exactly 256 colours or say why not.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "palette/FractintMap.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<veltrin::PalEntry> colors;
    const auto r = veltrin::ParseFractintMap(text, true, colors);
    if (r.Ok() != (colors.size() == 256)) std::abort();
    if (!r.Ok() && (r.error.empty() || !colors.empty())) std::abort();
    return 0;
}

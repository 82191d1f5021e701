// Any text as a GIMP palette, whole or cut at the read limit: the reader
// must terminate, stay in bounds and say why it refuses.
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "palette/GimpPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (bool complete : {true, false}) {
        std::vector<veltrin::PalEntry> colors;
        const auto r = veltrin::ParseGimpPalette(text, complete, colors);
        if (r.Ok() != !colors.empty() || colors.size() > 256) std::abort();
        if (!r.Ok() && r.error.empty()) std::abort();
        if (!complete && r.Ok() && colors.size() != 256) std::abort();
    }
    return 0;
}

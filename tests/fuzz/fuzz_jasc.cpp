// Any text as a JASC-PAL file, through the header check and the loader that
// Choose Palette runs: they must terminate, stay in bounds and never write
// palette entry 0.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "palette/JascPalette.h"
#include "palette/PaletteFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto palette = std::make_unique<veltrin::Palette256>();
    veltrin::JascFile f;
    const auto header = f.OpenText(text);
    if (header.Ok() != f.IsOpen()) std::abort();
    if (!header.Ok()) return 0;
    const auto r = veltrin::LoadJascEntries(*palette, f);
    if (r.colorsRead < 0 || r.colorsRead > 256) std::abort();
    if ((*palette)[0] != veltrin::PalEntry{}) std::abort();
    for (int i = r.colorsRead + 1; i <= 256; ++i) {
        if ((*palette)[static_cast<std::size_t>(i)] != veltrin::PalEntry{}) std::abort();
    }
    // The viewer's reading of the same text: signed 16-bit numbers.
    veltrin::JascFile g;
    if (g.OpenText(text).Ok()) {
        std::int16_t rr, gg, bb;
        for (int k = 0; k < 256 && g.NextColor(rr, gg, bb); ++k) {
        }
    }
    return 0;
}

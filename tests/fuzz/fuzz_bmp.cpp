// Any bytes as a BMP palette file: the reader must never read out of
// bounds, and must load exactly when the bit count is 8.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "palette/BmpPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    veltrin::BitmapFileHeader fh;
    veltrin::BitmapInfoHeader ih;
    std::array<veltrin::PalEntry, 256> colors{};
    const auto r = veltrin::ParseBmpColorTable(std::span<const std::uint8_t>(data, size), fh, ih, colors);
    if (r.ok() != (ih.biBitCount == 8)) std::abort();
    if (r.ok() && size >= 58 && colors[0].red != data[56]) std::abort();
    return 0;
}

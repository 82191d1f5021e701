// Any bytes as a BMP palette file: the reader must never read out of
// bounds, load only 8-bit tables of 1 to 256 colours, and say why it refuses.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "palette/BmpPalette.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    veltrin::BitmapFileHeader fh;
    veltrin::BitmapInfoHeader ih;
    std::array<veltrin::PalEntry, 256> colors{};
    const auto r = veltrin::ParseBmpColorTable(std::span<const std::uint8_t>(data, size), fh, ih, colors);
    if (r.Ok() && (ih.biBitCount != 8 || r.colorsRead < 1 || r.colorsRead > 256)) std::abort();
    if (r.status == veltrin::PaletteStatus::RejectedNot8Bit && ih.biBitCount == 8) std::abort();
    if (r.status == veltrin::PaletteStatus::RejectedBmpLayout && (r.error.empty() || ih.biSize != 0)) std::abort();
    // After a 40-byte header without masks the table is at 54.
    if (r.Ok() && ih.biSize == 40 && ih.biCompression != 3 && size >= 58 && colors[0].red != data[56]) std::abort();
    return 0;
}

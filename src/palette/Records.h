#pragma once

#include <array>
#include <cstdint>

// The plain records palette files are read into. The engine state keeps them
// as they were read, so they live here, below both.
namespace veltrin {

// One palette colour.
struct PalEntry {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;

    friend bool operator==(const PalEntry&, const PalEntry&) = default;
};

// The 14-byte header at the start of a BMP file, field by field.
struct BitmapFileHeader {
    std::uint16_t bfType = 0;
    std::uint32_t bfSize = 0;
    std::uint16_t bfReserved1 = 0;
    std::uint16_t bfReserved2 = 0;
    std::uint32_t bfOffBits = 0;
};

// The info header that follows it: the fields of the classic 40-byte header,
// which every longer layout begins with (the 12-byte one is read into them).
struct BitmapInfoHeader {
    std::uint32_t biSize = 0;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;
    std::uint16_t biPlanes = 0;
    std::uint16_t biBitCount = 0;
    std::uint32_t biCompression = 0;
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};

constexpr int kPalette256Size = 257;  // indices 0..256; loaders fill 1..256
using Palette256 = std::array<PalEntry, kPalette256Size>;

}  // namespace veltrin

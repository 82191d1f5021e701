#pragma once

#include <array>
#include <cstdint>
#include <string>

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

// The 40-byte info header that follows it.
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

constexpr int kTruePaletteSize = 2049;  // indices 0..2048
constexpr int kPalette256Size = 257;    // indices 0..256; loaders fill 1..256

// Everything a picture depends on and the flags the windows coordinate by.
// Exactly one exists, created by main() and passed by reference; a
// value-initialised instance holds the start-up values.
struct EngineState {
    double xMin = 0, xMax = 0, yMin = 0, yMax = 0;
    bool renderStopped = false;
    std::array<PalEntry, kTruePaletteSize> truePalette{};
    std::array<PalEntry, kPalette256Size> palette256{};
    BitmapFileHeader bmpFileHeader{};
    BitmapInfoHeader bmpInfoHeader{};
    double planeX = 0, planeY = 0;
    double juliaCx = 0, juliaCy = 0;
    std::int16_t pixCol = 0, pixRow = 0;
    std::int16_t resWidth = 0, resHeight = 0;
    std::int16_t maxIter = 0;
    std::array<double, 5> savedBounds{};  // 1..4: xMin, xMax, yMin, yMax; 0 unused
    std::int16_t lastX = 0, lastY = 0;
    std::int16_t zoomFactor = 0;
    bool zoomReset = false;
    bool animating = false;
    std::string startDir;
};

void ResetMandelbrotView(EngineState& s);
// Uses the Julia constant in force now; not recomputed when it changes later.
void ResetJuliaView(EngineState& s);

}  // namespace veltrin

#pragma once

#include <cstdint>

#include "engine/EngineState.h"

namespace veltrin {

// Named after the option captions of the main window.
enum class FractalKind { MandelbrotSet, JuliaSet };
enum class ColorMode { BlackNWhite, Colors16Banded, Colors16Folded, Colors256, TrueColors };

// Packed colour as the drawing surface takes it: red in the low byte.
constexpr std::uint32_t PackRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r + 256u * g + 65536u * b;
}
constexpr std::uint32_t PackRGB(PalEntry e) { return PackRGB(e.red, e.green, e.blue); }

// The 16 classic PC colours; i outside 0..15 gives black.
std::uint32_t Color16(int i);

// Fills truePalette with the eight 256-entry ramps; entry 2048 stays black.
void BuildRampPalette(EngineState& s);

// Colour of count n under the limit L and the mode; n == L is inside.
std::uint32_t PixelColor(const EngineState& s, ColorMode mode, std::int16_t n, std::int16_t limit);

// PixelColor of counts[0 .. n-1] into out.
void ColorRow(const EngineState& s, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out);

// 15·n/L rounded to nearest, halves to even.
int BandedIndex(std::int16_t n, std::int16_t limit);

}  // namespace veltrin

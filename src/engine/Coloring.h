#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "engine/EngineState.h"

namespace veltrin {

// Named after the option captions of the main window.
enum class FractalKind { MandelbrotSet, JuliaSet };
enum class ColorMode { BlackNWhite, Colors16Banded, Colors16Folded, Colors256, TrueColors, SmoothColors };

// Whether a mode colours from the counts and the final |z|^2 of each orbit
// (the row kernels' magnitudes) rather than from the counts alone.
constexpr bool NeedsMagnitudes(ColorMode m) { return m == ColorMode::SmoothColors; }

// The True Colors palette: eight 256-entry ramps and a black entry 2048.
using RampPalette = std::array<PalEntry, kTruePaletteSize>;

// A palette's 256 colours in order, as palette files and pictures hold
// them.
using PaletteColors = std::array<PalEntry, 256>;

// The engine state keeps a palette's colours at entries 1..256 of its
// palette256, entry 0 staying black: these two move them in and out.
PaletteColors ColorsOf(const Palette256& p);
void StoreColors(const PaletteColors& colors, Palette256& p);

// The palettes a picture is coloured with, whatever draws it.
struct Palettes {
    RampPalette ramp{};   // True Colors and Smooth Colors
    Palette256 colors{};  // 256 Colors: count n shows entry n % 256

    // The engine state's two palettes.
    static Palettes Of(const EngineState& s);
    // The start-up ramp, and the palette's colours when there are any
    // (black otherwise).
    static Palettes With(const std::optional<PaletteColors>& colors);
};

// Packed colour as the drawing surface takes it: red in the low byte.
constexpr std::uint32_t PackRGB(std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    return r + 256u * g + 65536u * b;
}
constexpr std::uint32_t PackRGB(PalEntry e) { return PackRGB(e.red, e.green, e.blue); }

// The 16 classic PC colours; i outside 0..15 gives black.
std::uint32_t Color16(int i);

// Fills the ramp with its eight 256-entry ramps; entry 2048 stays black.
void BuildRampPalette(RampPalette& ramp);
inline void BuildRampPalette(EngineState& s) { BuildRampPalette(s.truePalette); }

// Colour of count n under the limit L and the mode; n == L is inside.
std::uint32_t PixelColor(const Palettes& p, ColorMode mode, std::int16_t n, std::int16_t limit);

// PixelColor of counts[0 .. n-1] into out.
void ColorRow(const Palettes& p, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out);

// The continuous escape value of an orbit that escaped after n passes with
// x^2 + y^2 = magnitude at its final z: n + 1 - log2(ln |z|), clamped to
// 0 .. 2047 (NaN, from a NaN orbit, gives 0).
double SmoothValue(std::int16_t n, double magnitude);
// Smooth Colors: black inside (n not below the limit); outside, the ramp of
// True Colors interpolated linearly between entries floor(mu) and
// floor(mu) + 1 by the fraction of mu, each channel rounded to nearest
// (halves up).
std::uint32_t SmoothColor(const RampPalette& ramp, std::int16_t n, double magnitude, std::int16_t limit);
inline std::uint32_t SmoothColor(const EngineState& s, std::int16_t n, double magnitude, std::int16_t limit) {
    return SmoothColor(s.truePalette, n, magnitude, limit);
}

// Colour of one pixel under any mode; magnitude is used by the modes that
// need it.
std::uint32_t PixelColor(const Palettes& p, ColorMode mode, std::int16_t n, double magnitude, std::int16_t limit);

// Colours a row from its counts and, for the modes that need them, the
// magnitudes the row kernels gave with them (CountRow with magnitudes). This
// is the one colouring of a row, for the render window and any other
// picture. Without magnitudes, Smooth Colors colours as True Colors.
void ColorRow(const Palettes& p, ColorMode mode, const std::int16_t* counts, const double* magnitudes, int n,
              std::int16_t limit, std::uint32_t* out);

// 15·n/L rounded to nearest, halves to even.
int BandedIndex(std::int16_t n, std::int16_t limit);

}  // namespace veltrin

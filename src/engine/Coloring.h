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

// Smooth Colors' density: the ramp entries one count (or one unit of the
// log transfer) spans, any number from kMinDensity to kMaxDensity. 1 is the
// ramp moving one entry per count.
constexpr double kMinDensity = 1.0 / 4096;
constexpr double kMaxDensity = 4096;
constexpr double kDefaultDensity = 16;
// False for NaN too.
constexpr bool DensityInRange(double d) { return d >= kMinDensity && d <= kMaxDensity; }

// How Smooth Colors turn the continuous count mu into a ramp position:
// linear t0 = mu, log t0 = 64 ln(1 + mu), so that at density 1 a doubling of
// a high count moves about 44 entries: counts of many millions then span a
// part of the ramp instead of thousands of turns.
enum class Transfer { Linear, Log };

// Distance shading: the depth in octaves below a pixel that fades to black,
// and the share of the ramp's colour in the shade (0: white, 1: the ramp).
constexpr double kMinDepth = 1, kMaxDepth = 64;
constexpr double kDefaultShade = 0.5;
constexpr bool DepthInRange(double d) { return d >= kMinDepth && d <= kMaxDepth; }
constexpr bool ShadeInRange(double k) { return k >= 0 && k <= 1; }

// Everything Smooth Colors (and the distance shading built on them) read
// besides the counts. Made from a density alone it is today's linear rule.
struct SmoothStyle {
    double density = kDefaultDensity;
    Transfer transfer = Transfer::Linear;
    // Distance shading: b = clamp(1 + log2(min(DE, 1)) / depth, 0, 1) times
    // ((1 - shade) white + shade ramp(t)), in linear light.
    bool distance = false;
    double depth = 8;
    double shade = kDefaultShade;

    constexpr SmoothStyle() = default;
    // Implicit: a density alone is the linear style of before.
    constexpr SmoothStyle(double d, Transfer t = Transfer::Linear) : density(d), transfer(t) {}
    bool operator==(const SmoothStyle&) const = default;
};

// The transfer's value of mu, before the density and the wrap.
double TransferValue(Transfer t, double mu);

// Colour of count n under the limit L and the mode; n == L is inside.
//
// One rule for counts of any width: True Colors shows ramp entry n at limits
// up to 2048, where the window's limit ends (so inside, n == L, shows entry
// L, black only at 2048); above 2048 it shows entry n mod 2048 outside (the
// ramp begins and ends in black, so the repeat has no seam) and black inside.
// The 16- and 256-colour modes keep their rules at every width.
std::uint32_t PixelColor(const Palettes& p, ColorMode mode, std::int16_t n, std::int16_t limit);

// PixelColor of counts[0 .. n-1] into out.
void ColorRow(const Palettes& p, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out);
// The same with the engine state's palettes, read where they are.
void ColorRow(const EngineState& s, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out);

// The continuous escape value of an orbit that escaped after n passes with
// x^2 + y^2 = magnitude at its final z: mu = n + 1 - log2(ln |z|), clamped at
// 0 below (NaN, from a NaN orbit, and infinities give 0).
double SmoothValue(std::int32_t n, double magnitude);
// Smooth Colors: black inside (n not below the limit); outside, the ramp of
// True Colors at t = (density * t0) mod 2048, t0 the transfer's value of mu,
// interpolated linearly between entries floor(t) and floor(t) + 1 (entry 2048 read as entry 0, so the ramp
// repeats) by the fraction of t, each channel rounded to nearest (halves
// up). Density 1 moves one entry per count.
std::uint32_t SmoothColor(const RampPalette& ramp, std::int32_t n, double magnitude, std::int32_t limit,
                          const SmoothStyle& style);
inline std::uint32_t SmoothColor(const EngineState& s, std::int32_t n, double magnitude, std::int32_t limit,
                                 const SmoothStyle& density) {
    return SmoothColor(s.truePalette, n, magnitude, limit, density);
}

// Smooth Colors of a transfer value t0 (NaN: inside, black) under the
// style's density: the ramp at (density * t0) mod 2048, as SmoothColor.
std::uint32_t RampColor(const RampPalette& ramp, double t0, const SmoothStyle& style);

// Colour of one pixel under any mode; magnitude and density are used by the
// modes that need them.
std::uint32_t PixelColor(const Palettes& p, ColorMode mode, std::int32_t n, double magnitude, std::int32_t limit,
                         const SmoothStyle& style);

// Colours a row from its counts and, for the modes that need them, the
// magnitudes the row kernels gave with them (CountRow with magnitudes). This
// is the one colouring of a row, for the render window and any other
// picture. Without magnitudes, Smooth Colors colours as True Colors.
void ColorRow(const Palettes& p, ColorMode mode, const std::int16_t* counts, const double* magnitudes, int n,
              std::int16_t limit, std::uint32_t* out, const SmoothStyle& style);
// The same over 32-bit counts, for limits a 16-bit count cannot hold (up to
// 2,147,483,647); the colours of any count both forms hold are the same.
void ColorRow(const Palettes& p, ColorMode mode, const std::int32_t* counts, const double* magnitudes, int n,
              std::int32_t limit, std::uint32_t* out, const SmoothStyle& style);

// The sRGB transfer function both ways, in double: a byte to linear light
// 0 .. 1, and linear light back to the nearest byte (clamped).
double SrgbToLinear(std::uint8_t v);
// SrgbToLinear of every byte, for loops that take it per sample.
const std::array<double, 256>& SrgbToLinearTable();
std::uint8_t LinearToSrgb(double v);

// Colours a row from the channels the deep engine counts into: counts and,
// for Smooth Colors, mu - n of each escaped orbit (deep::Channels::smooth;
// without it Smooth Colors colours as True Colors). The colours are those
// ColorRow gives from the counts and magnitudes, bit for bit.
void ColorChannels(const Palettes& p, ColorMode mode, const std::int32_t* counts, const double* smooth, int n,
                   std::int32_t limit, std::uint32_t* out, const SmoothStyle& style);

// 15·n/L rounded to nearest, halves to even.
int BandedIndex(std::int32_t n, std::int32_t limit);

}  // namespace veltrin

/*
 * Turns iteration counts into packed colours for all colour modes. The public ColorRow and
 * PixelColor overloads lead to ColorRowOf, which picks the mode once per row and runs a loop
 * specialised for it, so single pixels and rows of either count width follow the same rules.
 * Smooth colouring goes from count and magnitude to mu, through the transfer to t0, and then to an
 * interpolated ramp colour in RampColor. ColorChannels enters that path with mu already split into
 * a count and a fraction. The palettes are passed in and only read while colouring.
 */
#include "engine/Coloring.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "deep/Channels.h"

namespace veltrin {

namespace {
constexpr std::array<std::uint32_t, 16> kColor16 = {
    PackRGB(0, 0, 0),       PackRGB(0, 0, 128),     PackRGB(0, 128, 0),     PackRGB(0, 128, 128),
    PackRGB(128, 0, 0),     PackRGB(128, 0, 128),   PackRGB(128, 128, 0),   PackRGB(192, 192, 192),
    PackRGB(128, 128, 128), PackRGB(0, 0, 255),     PackRGB(0, 255, 0),     PackRGB(0, 255, 255),
    PackRGB(255, 0, 0),     PackRGB(255, 0, 255),   PackRGB(255, 255, 0),   PackRGB(255, 255, 255),
};
}  // namespace

std::uint32_t Color16(int i) {
    return (i >= 0 && i < 16) ? kColor16[static_cast<std::size_t>(i)] : kColor16[0];
}

// Shifts by one place, since entry 0 of a Palette256 is not one of the 256 colours. StoreColors is
// the inverse and leaves entry 0 alone.
PaletteColors ColorsOf(const Palette256& p) {
    PaletteColors c{};
    for (std::size_t i = 0; i < c.size(); ++i) c[i] = p[i + 1];
    return c;
}

void StoreColors(const PaletteColors& colors, Palette256& p) {
    for (std::size_t i = 0; i < colors.size(); ++i) p[i + 1] = colors[i];
}

Palettes Palettes::Of(const EngineState& s) {
    Palettes p;
    p.ramp = s.truePalette;
    p.colors = s.palette256;
    return p;
}

// Without colours, p.colors keeps its value-initialised zeros, so 256 Colors draws black.
Palettes Palettes::With(const std::optional<PaletteColors>& colors) {
    Palettes p;
    BuildRampPalette(p.ramp);
    if (colors) StoreColors(*colors, p.colors);
    return p;
}

// Fills all eight segments in one pass over v. Each starts on the colour the one before ended on,
// so entries 255 and 256 are both pure red. Entry 2047 is black like entry 0, which lets the ramp
// repeat without a jump.
void BuildRampPalette(RampPalette& p) {
    for (int v = 0; v < 256; ++v) {
        const auto u = static_cast<std::uint8_t>(v);
        const auto d = static_cast<std::uint8_t>(255 - v);
        p[0 + v] = {u, 0, 0};            // black -> red
        p[256 + v] = {255, u, 0};        // red -> yellow
        p[512 + v] = {255, 255, u};      // yellow -> white
        p[768 + v] = {255, d, 255};      // white -> magenta
        p[1024 + v] = {d, 0, 255};       // magenta -> blue
        p[1280 + v] = {0, u, 255};       // blue -> cyan
        p[1536 + v] = {0, 255, d};       // cyan -> green
        p[1792 + v] = {0, d, 0};         // green -> black
    }
}

const std::array<double, 256>& SrgbToLinearTable() {
    // A function-local static is built once, on first use, and its initialisation is thread-safe.
    static const std::array<double, 256> table = [] {
        std::array<double, 256> t{};
        for (int i = 0; i < 256; ++i) {
            const double c = i / 255.0;
            t[static_cast<std::size_t>(i)] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        return t;
    }();
    return table;
}

double SrgbToLinear(std::uint8_t v) { return SrgbToLinearTable()[v]; }

// The negated test sends NaN to 0 along with zero and negative values. Linear 0.5 encodes to about
// 0.7354, which is byte 188.
std::uint8_t LinearToSrgb(double v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    const double c = v <= 0.0031308 ? 12.92 * v : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
    return static_cast<std::uint8_t>(std::lround(c * 255));
}

// The product is taken in double and cannot overflow. At limit 100, n = 30 gives 4.5 and rounds to
// 4, while n = 50 gives 7.5 and rounds to 8. The limit must not be 0.
int BandedIndex(std::int32_t n, std::int32_t limit) {
    // nearbyint rounds in the current mode, which is to-nearest-even.
    return static_cast<int>(std::nearbyint(15.0 * n / limit));
}

namespace {
// The ramp's length before it repeats; entry 2048 is the window's inside.
constexpr int kRampCycle = kTruePaletteSize - 1;

// The engine state's palettes read in place: the render loop colours a row
// from them, and a copy of the ramp per row would cost more than the row.
struct StatePalettes {
    // References into the engine state, so this must not outlive it. The member names match those
    // of Palettes, so the templates below take either.
    const RampPalette& ramp;
    const Palette256& colors;
};

// P: Palettes or StatePalettes.
template <ColorMode M, typename Count, typename P>
std::uint32_t ColorOf(const P& s, Count n, Count limit) {
    const bool inside = n == limit;
    if constexpr (M == ColorMode::BlackNWhite) {
        return inside ? Color16(0) : Color16(15);
    } else if constexpr (M == ColorMode::Colors16Banded) {
        return inside ? Color16(0) : Color16(BandedIndex(n, limit));
    } else if constexpr (M == ColorMode::Colors16Folded) {
        // The remainder is 0 .. 14, so entry 15, white, never appears in this mode. Count 32 shows
        // entry 2.
        return inside ? Color16(0) : Color16(n % 15);
    } else if constexpr (M == ColorMode::Colors256) {
        // Has no inside case: a count equal to the limit shows entry limit % 256 like any other.
        return PackRGB(s.colors[static_cast<std::size_t>(n) % 256]);
    } else {
        // Up to the window's greatest limit, entry n, inside included. Past
        // it the ramp repeats outside and the inside is black. Smooth Colors
        // without magnitudes falls back to these colours.
        if (limit <= kRampCycle) {
            // At limit 1000 an inside pixel shows ramp entry 1000, not black. The range test keeps
            // a stray count from reading outside the ramp.
            if (n < 0 || n >= kTruePaletteSize) return 0;
            return PackRGB(s.ramp[static_cast<std::size_t>(n)]);
        }
        if (n < 0 || !(n < limit)) return 0;
        // At limit 5000, count 3000 shows entry 3000 - 2048 = 952.
        return PackRGB(s.ramp[static_cast<std::size_t>(n % kRampCycle)]);
    }
}

// The mode is a template argument, so the loop carries no mode test per pixel.
template <ColorMode M, typename Count, typename P>
void ColorRowAs(const P& s, const Count* counts, int n, Count limit, std::uint32_t* out) {
    for (int i = 0; i < n; ++i) out[i] = ColorOf<M>(s, counts[i], limit);
}

template <typename Count, typename P>
void ColorRowOf(const P& s, ColorMode mode, const Count* counts, const double* magnitudes, int n,
                Count limit, std::uint32_t* out, const SmoothStyle& density) {
    // One choice of mode per row, not per pixel.
    switch (mode) {
        case ColorMode::BlackNWhite: return ColorRowAs<ColorMode::BlackNWhite>(s, counts, n, limit, out);
        case ColorMode::Colors16Banded: return ColorRowAs<ColorMode::Colors16Banded>(s, counts, n, limit, out);
        case ColorMode::Colors16Folded: return ColorRowAs<ColorMode::Colors16Folded>(s, counts, n, limit, out);
        case ColorMode::Colors256: return ColorRowAs<ColorMode::Colors256>(s, counts, n, limit, out);
        case ColorMode::TrueColors: return ColorRowAs<ColorMode::TrueColors>(s, counts, n, limit, out);
        case ColorMode::SmoothColors:
            if (!magnitudes) return ColorRowAs<ColorMode::TrueColors>(s, counts, n, limit, out);
            for (int i = 0; i < n; ++i) out[i] = SmoothColor(s.ramp, counts[i], magnitudes[i], limit, density);
            return;
    }
}
}  // namespace

double SmoothValue(std::int32_t n, double magnitude) { return deep::SmoothMu(n, magnitude); }

double TransferValue(Transfer t, double mu) {
    // log1p keeps precision for small mu and gives 0 at mu = 0. A mu of 1000 becomes about 442.
    return t == Transfer::Log ? 64 * std::log1p(mu) : mu;
}

std::uint32_t SmoothColor(const RampPalette& ramp, std::int32_t n, double magnitude, std::int32_t limit,
                          const SmoothStyle& style) {
    // Inside pixels return before the magnitude is looked at, so theirs may hold anything.
    if (!(n < limit)) return 0;
    return RampColor(ramp, TransferValue(style.transfer, SmoothValue(n, magnitude)), style);
}

// An out-of-range or NaN density falls back to kDefaultDensity. With density 16 and t0 =
// 100.03125, t is 1600.5, halfway between entries 1600 and 1601. Their blues are 191 and 190, and
// the mix of 190.5 rounds up to 191.
std::uint32_t RampColor(const RampPalette& ramp, double t0, const SmoothStyle& style) {
    if (std::isnan(t0)) return 0;
    // Density 1 keeps mu itself (times one and below 2048, fmod is exact).
    const double d = DensityInRange(style.density) ? style.density : kDefaultDensity;
    double t = std::fmod(d * t0, static_cast<double>(kRampCycle));
    // Catches a negative t0 and the NaN that fmod gives for an infinite one. Without it the cast
    // and the index below would be invalid.
    if (!(t >= 0 && t < kRampCycle)) t = 0;
    const int i = static_cast<int>(t);  // t >= 0: truncation is the floor
    const double f = t - i;
    const PalEntry a = ramp[static_cast<std::size_t>(i)];
    // The neighbour of entry 2047 is entry 0, so interpolation runs across the repeat and entry
    // 2048 is not read.
    const PalEntry b = ramp[i + 1 == kRampCycle ? 0 : static_cast<std::size_t>(i) + 1];
    // Rounded to nearest, halves up: the value is never negative, so adding
    // a half and truncating does it without a call into the maths library.
    auto mix = [f](std::uint8_t lo, std::uint8_t hi) { return static_cast<std::uint32_t>(lo + f * (hi - lo) + 0.5); };
    return PackRGB(mix(a.red, b.red), mix(a.green, b.green), mix(a.blue, b.blue));
}
// Needs only the fraction mu - n rather than the magnitude. Passing null magnitudes in the first
// branch is what makes ColorRowOf fall back to True Colors. In the loop, smooth[i] is read only
// for escaped pixels.
void ColorChannels(const Palettes& s, ColorMode mode, const std::int32_t* counts, const double* smooth, int n,
                   std::int32_t limit, std::uint32_t* out, const SmoothStyle& style) {
    if (mode != ColorMode::SmoothColors || !smooth) {
        ColorRowOf(s, mode, counts, static_cast<const double*>(nullptr), n, limit, out, style);
        return;
    }
    // n + (mu - n) is mu exactly (deep::SmoothFraction).
    for (int i = 0; i < n; ++i)
        out[i] = counts[i] < limit ? RampColor(s.ramp, TransferValue(style.transfer, counts[i] + smooth[i]), style) : 0;
}

void ColorRow(const Palettes& s, ColorMode mode, const std::int16_t* counts, const double* magnitudes, int n,
              std::int16_t limit, std::uint32_t* out, const SmoothStyle& density) {
    ColorRowOf(s, mode, counts, magnitudes, n, limit, out, density);
}

void ColorRow(const Palettes& s, ColorMode mode, const std::int32_t* counts, const double* magnitudes, int n,
              std::int32_t limit, std::uint32_t* out, const SmoothStyle& density) {
    ColorRowOf(s, mode, counts, magnitudes, n, limit, out, density);
}

// Wraps the palettes by reference for the length of this call. There are no magnitudes here, so
// Smooth Colors comes out as True Colors.
void ColorRow(const EngineState& s, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out) {
    ColorRowOf(StatePalettes{s.truePalette, s.palette256}, mode, counts, static_cast<const double*>(nullptr), n, limit,
               out, kDefaultDensity);
}

void ColorRow(const Palettes& s, ColorMode mode, const std::int16_t* counts, int n, std::int16_t limit,
              std::uint32_t* out) {
    ColorRowOf(s, mode, counts, static_cast<const double*>(nullptr), n, limit, out, kDefaultDensity);
}

// Colours a row of one pixel, so it cannot differ from what ColorRow gives for the same count.
std::uint32_t PixelColor(const Palettes& s, ColorMode mode, std::int16_t n, std::int16_t limit) {
    std::uint32_t c = 0;
    ColorRowOf(s, mode, &n, static_cast<const double*>(nullptr), 1, limit, &c, kDefaultDensity);
    return c;
}

// Passes the address of magnitude, which is never null, so Smooth Colors does not fall back here.
std::uint32_t PixelColor(const Palettes& s, ColorMode mode, std::int32_t n, double magnitude, std::int32_t limit,
                         const SmoothStyle& density) {
    std::uint32_t c = 0;
    ColorRowOf(s, mode, &n, &magnitude, 1, limit, &c, density);
    return c;
}

}  // namespace veltrin

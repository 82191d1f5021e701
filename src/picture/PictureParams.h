#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/Coloring.h"
#include "engine/View.h"
#include "palette/Records.h"

namespace veltrin::picture {

// Sizes a picture may have on each side. The upper bound is the PNG
// library's own default limit for readers, so every picture written can be
// read back by ordinary programs.
constexpr int kMinSide = 2;
constexpr int kMaxSide = 1000000;
constexpr int kMinLimit = 1;
// Limits above 32767 count in 32 bits.
constexpr int kMaxLimit = 2147483647;

using Palette = PaletteColors;

// Everything a picture depends on: its view, and how it is drawn at its own
// size (not the window's 16-bit one). Value-initialised it holds the
// program's start-up values.
struct PictureParams : View {
    ColorMode mode = ColorMode::TrueColors;
    double density = kDefaultDensity;  // Smooth Colors' (kMinDensity .. kMaxDensity)
    Transfer transfer = Transfer::Linear;
    // Settled from the picture's own counts before it is coloured (a file
    // holds the density chosen, never "auto").
    bool autoDensity = false;
    // Distance shading over Smooth Colors, whatever the mode's option; its
    // depth in octaves (auto: settled as the density is) and shade.
    bool distance = false;
    double depth = kMinDepth;
    bool autoDepth = true;
    double shade = kDefaultShade;
    // N x N samples a pixel, averaged in linear light.
    int samples = 1;
    int width = 256, height = 256;
    // The 256 colours of the palette; needed in 256 Colors only.
    std::optional<Palette> palette;
    // Deep views: every iteration taken one by one, no bilinear steps. The
    // counts are the same either way, so the picture's text leaves it out.
    bool exact = false;

    bool operator==(const PictureParams&) const = default;
    // Whether its colours come from the continuous count (Smooth Colors or
    // the distance shading).
    bool Smooth() const { return mode == ColorMode::SmoothColors || distance; }
    SmoothStyle Style() const {
        SmoothStyle s(density, transfer);
        s.distance = distance;
        s.depth = depth;
        s.shade = shade;
        return s;
    }
};

constexpr int kMinSamples = 1, kMaxSamples = 8;

struct TransferName {
    Transfer transfer;
    const char* name;
};
inline constexpr TransferName kTransferNames[] = {{Transfer::Linear, "linear"}, {Transfer::Log, "log"}};
const char* TransferText(Transfer t);
std::optional<Transfer> TransferFromText(std::string_view s);

// The names used for kinds and modes on the command line and in files. A
// new colouring mode needs its name here among other places: see "Add a
// colouring mode" in docs/architecture.md.
struct KindName {
    FractalKind kind;
    const char* name;
};
inline constexpr KindName kKindNames[] = {{FractalKind::MandelbrotSet, "mandelbrot"},
                                          {FractalKind::JuliaSet, "julia"}};
struct ModeName {
    ColorMode mode;
    const char* name;
};
inline constexpr ModeName kModeNames[] = {{ColorMode::BlackNWhite, "bw"},
                                          {ColorMode::Colors16Banded, "banded"},
                                          {ColorMode::Colors16Folded, "folded"},
                                          {ColorMode::Colors256, "256"},
                                          {ColorMode::TrueColors, "true"},
                                          {ColorMode::SmoothColors, "smooth"}};

const char* KindText(FractalKind k);
const char* ModeText(ColorMode m);
std::optional<FractalKind> KindFromText(std::string_view s);
std::optional<ColorMode> ModeFromText(std::string_view s);

// What is wrong with the parameters, or an empty text when they can be
// rendered. The text names the field (the limit, the view, ...). The checks
// of single fields are used by the command line as it reads each option.
std::string Validate(const PictureParams& p);
std::string CheckSize(long long width, long long height);
std::string CheckView(double xMin, double xMax, double yMin, double yMax);
std::string CheckConstant(double cx, double cy);
std::string CheckLimit(long long limit);
std::string CheckDensity(double density);
std::string CheckDepth(double depth);
std::string CheckShade(double shade);
std::string CheckSamples(long long samples);

// Locale-free numbers: the shortest text that reads back bit for bit, and
// a reader of exactly that form (no spaces, no hex, no "inf" or "nan").
std::string NumberText(double v);
std::optional<double> ParseNumber(std::string_view s);
std::optional<int> ParseInt(std::string_view s);
// "WxH", both whole numbers (not checked against the bounds).
std::optional<std::pair<int, int>> ParseSize(std::string_view s);

// The text form stored in a picture: one "key=value" line per field. The
// density is written in Smooth Colors or when it is not the default, so the
// other modes' text stays what it always was; Smooth Colors' text without it
// comes from before the density existed, when the ramp moved one entry per
// count, and reads as density 1 (the picture it was drawn with). The
// transfer, the distance shading (distance=1, depth, shade) and the samples
// are written only when they are not linear, off and 1, so a text without
// them reads as pictures were drawn before them.
std::string ToText(const PictureParams& p);

// Texts longer than this are refused before they are read.
// Deep centres of many digits need room: a megabyte.
constexpr std::size_t kMaxTextBytes = 1 << 20;

struct ParseResult {
    std::optional<PictureParams> params;
    std::string error;  // set when params is empty
};
ParseResult ParseText(std::string_view text);

}  // namespace veltrin::picture

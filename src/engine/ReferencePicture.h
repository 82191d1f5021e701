#pragma once

#include <cstdint>
#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"
#include "engine/View.h"

namespace veltrin {

// The colour of one point straight from the definition: its scalar count
// (and for Smooth Colors its final |z|^2) under the limit and Julia constant,
// coloured with `palettes` (and Smooth Colors' density). Limits above
// 32767 count with the loops widened to 32 bits.
std::uint32_t ReferenceColor(const Palettes& palettes, FractalKind kind, ColorMode mode, double px, double py,
                             std::int32_t limit, double cx, double cy, std::int32_t* count = nullptr,
                             const SmoothStyle& density = kDefaultDensity);

// A whole picture of packed colours, row after row.
struct PackedPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const PackedPicture&) const = default;
};

// What a reference picture shows: the view at a size, column col on
// xMin + col * (xMax - xMin) / (width - 1), row row likewise.
struct ReferenceView : View {
    int width = 0, height = 0;
    bool edges = false;             // row 0 and column 0 too; the render window leaves them black
    SmoothStyle density = kDefaultDensity;  // Smooth Colors'
};

// The picture straight from the definition: the scalar count of every pixel,
// one at a time, coloured by the mode with `palettes`. The sum of the counts
// goes to *iterations.
PackedPicture ReferencePicture(const ReferenceView& v, const Palettes& palettes, ColorMode mode,
                               std::uint64_t* iterations = nullptr);

// The render window's picture: the state's view, size, limit, Julia
// constant and palettes, row 0 and column 0 black.
PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode,
                               std::uint64_t* iterations = nullptr, const SmoothStyle& density = kDefaultDensity);

}  // namespace veltrin

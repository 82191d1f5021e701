#pragma once

#include <cstdint>
#include <vector>

#include "engine/Coloring.h"
#include "engine/EngineState.h"

namespace veltrin {

// The scalar count of one point of the picture under the state's limit and
// Julia constant.
std::int16_t ReferenceCount(const EngineState& s, FractalKind kind, double px, double py);

// A whole picture of packed colours, row after row.
struct PackedPicture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;

    std::uint32_t At(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
    bool operator==(const PackedPicture&) const = default;
};

// The picture straight from the definition: the scalar counts of every
// pixel, one at a time, coloured by the mode, with the state's view, size,
// limit, palettes and Julia constant. Row 0 and column 0 stay black, as the
// render window leaves them. The sum of the counts goes to *iterations.
PackedPicture ReferencePicture(const EngineState& s, FractalKind kind, ColorMode mode,
                               std::uint64_t* iterations = nullptr);

}  // namespace veltrin

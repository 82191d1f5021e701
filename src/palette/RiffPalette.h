#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "palette/PaletteResult.h"
#include "palette/Records.h"

namespace veltrin {

// A Microsoft RIFF palette: "RIFF", the length of what follows, "PAL ",
// then chunks (a four-letter id, a little-endian 32-bit length, the data,
// one pad byte after an odd length). The "data" chunk holds palVersion
// (0x300), the number of entries, then per entry red, green, blue, flags.
//
// Reads at most 256 colours (the first ones) into colors. A length past the
// end of the file, a data chunk whose length is odd or too short for its
// entries, another version, no entries or no data chunk is RejectedRiff
// with the reason in error; bytes that do not start with the RIFF and PAL
// marks are RejectedRiff too.
PaletteResult ParseRiffPalette(std::span<const std::uint8_t> bytes, std::vector<PalEntry>& colors);

// RIFF palettes are a few kilobytes; more than this is not read.
inline constexpr std::size_t kRiffMaxBytes = 1u << 20;

}  // namespace veltrin

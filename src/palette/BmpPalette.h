#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "palette/Records.h"
#include "palette/PaletteResult.h"

namespace veltrin {

// The classic palette bitmap: 14 bytes of file header, a 40-byte info header
// and 256 four-byte entries (blue, green, red, reserved) at offset 54.
inline constexpr std::size_t kBmpHeadersBytes = 54;
inline constexpr std::size_t kBmpReadBytes = kBmpHeadersBytes + 256 * 4;
// The furthest a colour table can end: after a 124-byte header.
inline constexpr std::size_t kBmpMaxReadBytes = 14 + 124 + 256 * 4;

// Where the colour table of a BMP lies, from its headers: it starts at
// 14 + biSize (12 more after a 40-byte BI_BITFIELDS header), holds biClrUsed
// entries (0 meaning 256), three bytes each after a 12-byte OS/2 header and
// four otherwise. The classic layout (a 40-byte header, not BI_BITFIELDS,
// 256 entries) reads as it always has: 256 entries at 54, a short file
// padded with zero bytes. Any other layout must fit in the file.
//
// Reads the headers and the colour table from the bytes of a file (at least
// its first kBmpMaxReadBytes, or all of it). The 8-bit check comes first
// (biBitCount, which an OS/2 header holds at offset 24); fh and ih are
// written when Loaded or RejectedNot8Bit. Colours 0 to colorsRead - 1 are
// written only when Loaded; the others keep their values. A header size not
// listed above, more than 256 entries or a table past the end of the file
// is RejectedBmpLayout with the reason in error.
PaletteResult ParseBmpColorTable(std::span<const std::uint8_t> bytes, BitmapFileHeader& fh,
                                 BitmapInfoHeader& ih, std::array<PalEntry, 256>& colors);

// The same from a file, of which only the first kBmpMaxReadBytes are read.
// The headers are written only when the file could be read.
PaletteResult ReadBmpColorTable(const std::string& path, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                std::array<PalEntry, 256>& colors);

}  // namespace veltrin

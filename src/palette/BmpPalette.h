#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "palette/Records.h"
#include "palette/PaletteResult.h"

namespace veltrin {

// A BMP palette is read from its first 1078 bytes: 14 bytes of file header,
// 40 of info header and 256 four-byte colour entries (blue, green, red,
// reserved) at offset 54, whatever the headers say.
inline constexpr std::size_t kBmpHeadersBytes = 54;
inline constexpr std::size_t kBmpReadBytes = kBmpHeadersBytes + 256 * 4;

// Reads the headers and the colour table from the bytes of a file. Missing
// bytes of a short file count as zero. Only biBitCount is checked (== 8).
// The headers are always written; colors only when Loaded.
PaletteResult ParseBmpColorTable(std::span<const std::uint8_t> bytes, BitmapFileHeader& fh,
                                 BitmapInfoHeader& ih, std::array<PalEntry, 256>& colors);

// The same from a file. Only its first kBmpReadBytes bytes are read. The
// headers are written only when the file could be read; colors only when Loaded.
PaletteResult ReadBmpColorTable(const std::string& path, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                std::array<PalEntry, 256>& colors);

// Headers into fh / ih, colour k into palette256[k + 1]. A rejected or
// unreadable file leaves palette256 as it was.
PaletteResult LoadBitmapPalette(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                const std::string& path);

}  // namespace veltrin

#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "picture/PictureParams.h"

namespace veltrin::picture {

// Reads the parameters a picture written by Veltrin keeps in its PNG text
// chunk. Walks the chunks to the end: a file that is not a PNG, is cut short,
// has a damaged header or parameter chunk (its CRC), no parameters, or
// parameters that cannot be rendered is refused with the reason. Only the
// header and the text chunks are read; the picture data is skipped.
ParseResult ReadPngParams(std::span<const std::uint8_t> bytes);
ParseResult ReadPngParamsFile(const std::string& path);

}  // namespace veltrin::picture

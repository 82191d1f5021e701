#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "picture/PictureParams.h"

namespace veltrin::picture {

// The parameters of a picture, and the picture's own size in pixels. The
// parameters' size is the one the view was drawn at; a copy that another
// program resized keeps its parameters, and is then of another size.
struct PngParamsResult : ParseResult {
    int width = 0, height = 0;
};

// Reads the parameters a picture written by Veltrin keeps in its PNG text
// chunk, or in a compressed or international text chunk of the same keyword,
// as other programs may rewrite it, with its lines ended by LF or CR LF.
// Walks the chunks to the end: a file that is not a PNG, is cut short, has a
// damaged header or parameter chunk (its CRC), no parameters, or parameters
// that cannot be rendered is refused with the reason. Only the header and
// the text chunks are read; the picture data is skipped.
PngParamsResult ReadPngParams(std::span<const std::uint8_t> bytes);
PngParamsResult ReadPngParamsFile(const std::string& path);

}  // namespace veltrin::picture

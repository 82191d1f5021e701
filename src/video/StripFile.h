#pragma once

// Strip files: OpenEXR images of U x V texels (x = u, y = v, row 0 the
// outer radius), ZIP compressed, increasing Y, with the channels N (UINT),
// NF (FLOAT) and, for dives coloured by distance, DE (FLOAT), and the
// attributes that tie the file to its plan.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "video/Strip.h"

namespace veltrin::video {

struct StripHeader {
    std::string plan;  // SHA-256 of the plan's strip part, as text
    int strip = 0, columns = 0, rows = 0, topExponent = 0, limit = 0;
    bool distance = false;
    bool operator==(const StripHeader&) const = default;
};

// The whole file's bytes; the same bytes for the same channels and header.
std::vector<std::uint8_t> EncodeStrip(const StripChannels& channels, const StripHeader& header);

struct StripRead {
    std::optional<StripChannels> channels;  // empty on failure, or when only the header was asked for
    StripHeader header;
    std::string error;                      // set on failure: why the bytes are not a strip
    bool Ok() const { return error.empty(); }
};
// Any bytes: a strip, or the reason it is not one.
StripRead DecodeStrip(const std::uint8_t* data, std::size_t size, bool headerOnly = false);

}  // namespace veltrin::video

/*
 * Turns the bytes of a RIFF palette into a list of colours. ParseRiffPalette checks the outer
 * header, then walks the chunks until the first data chunk, whose outcome is final, good or bad.
 * Every length is compared with the room left before it is used, so reads stay inside the span.
 */
#include "palette/RiffPalette.h"

#include <cstring>

#include "texts/Texts.h"

namespace veltrin {

namespace {

// Built byte by byte, so neither the alignment of p nor the host's byte order matters.
std::uint32_t U32(const std::uint8_t* p) {
    return std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
           (std::uint32_t{p[3]} << 24);
}
std::uint16_t U16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
bool Is(const std::uint8_t* p, const char* id) { return std::memcmp(p, id, 4) == 0; }

PaletteResult Fault(const char* reason) { return PaletteResult::Failure(PaletteStatus::RejectedRiff, reason); }

}  // namespace

PaletteResult ParseRiffPalette(std::span<const std::uint8_t> bytes, std::vector<PalEntry>& colors) {
    const std::uint8_t* p = bytes.data();
    const std::size_t size = bytes.size();
    if (size < 12 || !Is(p, "RIFF") || !Is(p + 8, "PAL ")) return Fault(texts::kRiffNoData);
    const std::uint32_t riffLength = U32(p + 4);
    if (riffLength > size - 8) return Fault(texts::kRiffChunkPastEnd);
    const std::size_t end = 8 + std::size_t{riffLength};

    std::size_t pos = 12;
    // A RIFF length under 4 does not even cover "PAL ": no chunks then.
    while (pos <= end && end - pos >= 8) {
        const std::uint32_t length = U32(p + pos + 4);
        // Subtracting from end cannot wrap, as the loop has made sure of 8 bytes, while adding a
        // huge length to pos could on a 32-bit size_t.
        if (length > end - pos - 8) return Fault(texts::kRiffChunkPastEnd);
        if (Is(p + pos, "data")) {
            if (length % 2 != 0 || length < 4) return Fault(texts::kRiffBadData);
            const std::uint8_t* d = p + pos + 8;
            if (U16(d) != 0x300) return Fault(texts::kRiffVersion);
            const std::size_t count = U16(d + 2);
            if (count == 0) return Fault(texts::kNoColors);
            // The full count must fit, even when only 256 are kept: 300 entries need 1204 bytes.
            if (4 + 4 * count > length) return Fault(texts::kRiffBadData);
            std::vector<PalEntry> read;
            const std::size_t n = count < 256 ? count : 256;
            read.reserve(n);
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint8_t* e = d + 4 + 4 * k;
                read.push_back(PalEntry{e[0], e[1], e[2]});
            }
            // Assigned only here, so a rejected palette leaves the caller's colours as they were.
            colors = std::move(read);
            return PaletteResult::Success(static_cast<int>(n));
        }
        // Other chunks (a LIST of names, say) are skipped with their pad byte.
        pos += 8 + std::size_t{length} + (length % 2);
        if (pos > end) break;
    }
    return Fault(texts::kRiffNoData);
}

}  // namespace veltrin

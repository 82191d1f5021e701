/*
 * Turns the lines of a map text into 256 palette entries, or refuses the text at the first fault.
 * Entries gather in a local vector that is moved into colors only after the count has been
 * checked, so a refused text leaves the caller's vector as it was.
 */
#include "palette/FractintMap.h"

#include "palette/TextLines.h"

namespace veltrin {

PaletteResult ParseFractintMap(std::string_view text, bool complete, std::vector<PalEntry>& colors) {
    using namespace textlines;
    constexpr auto kStatus = PaletteStatus::RejectedMap;
    if (!complete) return PaletteResult::Failure(kStatus, texts::kTooLarge);

    Lines lines(text);
    std::string_view line;
    bool tooLong = false;
    std::vector<PalEntry> read;
    while (lines.Next(line, tooLong)) {
        if (tooLong) return LineFault(kStatus, lines.Number(), texts::kLineTooLong);
        std::string_view rest = TrimLeft(line);
        if (rest.empty()) continue;
        // Only a further line with something on it gets here while 256 entries are held; blank
        // lines after the last colour are accepted.
        if (read.size() == 256) return PaletteResult::Failure(kStatus, texts::kMapTooMany);
        int rgb[3] = {0, 0, 0};
        const char* reason = nullptr;
        if (!ParseTriple(rest, rgb, reason)) return LineFault(kStatus, lines.Number(), reason);
        read.push_back(PalEntry{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                static_cast<std::uint8_t>(rgb[2])});
    }
    if (read.empty()) return PaletteResult::Failure(kStatus, texts::kNoColors);
    if (read.size() < 256) return PaletteResult::Failure(kStatus, texts::kMapTooFew);
    colors = std::move(read);
    return PaletteResult::Success(256);
}

}  // namespace veltrin

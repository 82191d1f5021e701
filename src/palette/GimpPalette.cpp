/*
 * Checks the magic line, then gathers up to 256 colours in a local vector that replaces colors
 * only on success. The text may be just the head of a longer file, so running out of lines early
 * is judged by complete: an error for a cut text, a shorter palette for a whole one.
 */
#include "palette/GimpPalette.h"

#include "palette/TextLines.h"

namespace veltrin {

namespace {
constexpr std::string_view kMagic = "GIMP Palette";
}  // namespace

PaletteResult ParseGimpPalette(std::string_view text, bool complete, std::vector<PalEntry>& colors) {
    using namespace textlines;
    constexpr auto kStatus = PaletteStatus::RejectedGimp;
    if (StartsWith(text, kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());

    Lines lines(text);
    std::string_view line;
    bool tooLong = false;
    // The magic must start in the first column, and only what TrimLeft strips may follow it, so
    // "GIMP Palette 2" is refused.
    if (!lines.Next(line, tooLong) || tooLong || TrimLeft(line).empty() ||
        line.substr(0, kMagic.size()) != kMagic || !TrimLeft(line.substr(kMagic.size())).empty()) {
        return PaletteResult::Failure(kStatus, texts::kGimpMagic);
    }

    std::vector<PalEntry> read;
    // The size is tested first: after the 256th colour no line is fetched, and a cut text that
    // already gave 256 still loads.
    while (read.size() < 256 && lines.Next(line, tooLong)) {
        if (tooLong) return LineFault(kStatus, lines.Number(), texts::kLineTooLong);
        // A line cut by the read limit is not known to be whole.
        if (!complete && lines.AtEnd()) return PaletteResult::Failure(kStatus, texts::kTooLarge);
        const std::string_view body = TrimLeft(line);
        if (body.empty() || body.front() == '#' || StartsWith(body, "Name:") || StartsWith(body, "Columns:"))
            continue;
        std::string_view rest = body;
        int rgb[3] = {0, 0, 0};
        const char* reason = nullptr;
        // Whatever follows the three values is the colour's name.
        if (!ParseTriple(rest, rgb, reason)) return LineFault(kStatus, lines.Number(), reason);
        read.push_back(PalEntry{static_cast<std::uint8_t>(rgb[0]), static_cast<std::uint8_t>(rgb[1]),
                                static_cast<std::uint8_t>(rgb[2])});
    }
    // Asked before the empty test, so a cut text without a colour is reported as too large.
    if (read.size() < 256 && !complete) return PaletteResult::Failure(kStatus, texts::kTooLarge);
    if (read.empty()) return PaletteResult::Failure(kStatus, texts::kNoColors);
    colors = std::move(read);
    return PaletteResult::Success(static_cast<int>(colors.size()));
}

}  // namespace veltrin

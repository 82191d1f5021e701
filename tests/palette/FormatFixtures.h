#pragma once

// Palette files of every layout, written byte by byte as the programs that
// make them lay them out. Shared by the palette and the window tests: the
// one place a test makes a BMP.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "palette/Records.h"

namespace veltrin::fixtures {

using Colors = std::vector<PalEntry>;

// n distinct colours: every channel differs from its neighbours', so a
// shift, a swap of channels or a wrong entry size shows.
inline Colors Distinct(int n) {
    Colors c;
    for (int k = 0; k < n; ++k) {
        c.push_back(PalEntry{static_cast<std::uint8_t>(k), static_cast<std::uint8_t>(255 - k),
                             static_cast<std::uint8_t>((k * 7 + 3) & 0xFF)});
    }
    return c;
}

inline void PutU16(std::string& b, std::size_t at, std::uint32_t v) {
    if (b.size() < at + 2) b.resize(at + 2, '\0');
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>((v >> 8) & 0xFF);
}
inline void PutU32(std::string& b, std::size_t at, std::uint32_t v) {
    PutU16(b, at, v & 0xFFFF);
    PutU16(b, at + 2, v >> 16);
}

struct BmpLayout {
    std::uint32_t headerSize = 40;   // 12 (OS/2), 40, 52, 56, 108, 124
    std::uint32_t compression = 0;   // 1 RLE8, 3 BI_BITFIELDS
    std::uint32_t clrUsed = 0;       // written into the header (not for OS/2)
    std::size_t pixelBytes = 64;     // after the table, so a table read too far reads these
    std::uint16_t bitCount = 8;      // anything but 8 is refused
};

// A palette BMP: file header, info header of the layout (with masks after a
// 40-byte BI_BITFIELDS one), the table of colors, then pixel bytes 0xAB. The
// reserved byte of each four-byte entry is 0xEE, which no colour may take.
// The classic 1078-byte palette file is BmpFile(colors256, {.pixelBytes = 0}).
inline std::string BmpFile(const Colors& colors, const BmpLayout& l) {
    const bool os2 = l.headerSize == 12;
    const std::size_t masks = l.headerSize == 40 && l.compression == 3 ? 12 : 0;
    const std::size_t tableAt = 14 + l.headerSize + masks;
    const std::size_t entry = os2 ? 3 : 4;
    const std::size_t pixelsAt = tableAt + entry * colors.size();
    std::string b(pixelsAt + l.pixelBytes, '\xAB');
    std::fill(b.begin(), b.begin() + static_cast<std::ptrdiff_t>(tableAt), '\0');
    b[0] = 'B';
    b[1] = 'M';
    PutU32(b, 2, static_cast<std::uint32_t>(b.size()));
    PutU32(b, 10, static_cast<std::uint32_t>(pixelsAt));
    PutU32(b, 14, l.headerSize);
    if (os2) {
        PutU16(b, 18, 16);
        PutU16(b, 20, 4);
        PutU16(b, 22, 1);
        PutU16(b, 24, l.bitCount);
    } else {
        PutU32(b, 18, 16);
        PutU32(b, 22, 4);
        PutU16(b, 26, 1);
        PutU16(b, 28, l.bitCount);
        PutU32(b, 30, l.compression);
        PutU32(b, 34, static_cast<std::uint32_t>(l.pixelBytes));
        PutU32(b, 38, 2835);
        PutU32(b, 42, 2835);
        PutU32(b, 46, l.clrUsed);
        PutU32(b, 50, l.clrUsed);
        if (l.headerSize >= 108) {
            // Colour masks, then the colour space "sRGB" and its fields: the
            // bytes a reader at offset 54 would take for colours.
            for (std::size_t i = 54; i < 14 + l.headerSize; ++i) b[i] = static_cast<char>(0x40 + (i % 64));
            PutU32(b, 70, 0x73524742);
        }
        if (masks) {
            PutU32(b, 54, 0xE0);
            PutU32(b, 58, 0x1C);
            PutU32(b, 62, 0x03);
        }
    }
    for (std::size_t k = 0; k < colors.size(); ++k) {
        const std::size_t at = tableAt + entry * k;
        b[at] = static_cast<char>(colors[k].blue);
        b[at + 1] = static_cast<char>(colors[k].green);
        b[at + 2] = static_cast<char>(colors[k].red);
        if (!os2) b[at + 3] = '\xEE';
    }
    return b;
}

// A RIFF palette with a "data" chunk of the colours, after an optional
// chunk of another kind (with its pad byte when odd).
inline std::string RiffFile(const Colors& colors, const std::string& chunkBefore = {}) {
    std::string body = "PAL ";
    if (!chunkBefore.empty()) {
        std::string c = "LIST";
        PutU32(c, 4, static_cast<std::uint32_t>(chunkBefore.size()));
        c += chunkBefore;
        if (chunkBefore.size() % 2) c += '\0';
        body += c;
    }
    std::string data = "data";
    PutU32(data, 4, static_cast<std::uint32_t>(4 + 4 * colors.size()));
    PutU16(data, 8, 0x300);
    PutU16(data, 10, static_cast<std::uint32_t>(colors.size()));
    for (const PalEntry& e : colors) {
        data += static_cast<char>(e.red);
        data += static_cast<char>(e.green);
        data += static_cast<char>(e.blue);
        data += '\0';
    }
    body += data;
    std::string f = "RIFF";
    PutU32(f, 4, static_cast<std::uint32_t>(body.size()));
    return f + body;
}

inline std::string Triple(const PalEntry& e, const char* sep = " ") {
    return std::to_string(e.red) + sep + std::to_string(e.green) + sep + std::to_string(e.blue);
}

// A GIMP palette as GIMP writes it: name, columns, a comment, named colours.
inline std::string GimpFile(const Colors& colors, const char* eol = "\n") {
    std::string t = std::string("GIMP Palette") + eol + "Name: Test" + eol + "Columns: 16" + eol + "#" + eol;
    for (const PalEntry& e : colors) t += Triple(e) + "\tUntitled" + eol;
    return t;
}

inline std::string MapFile(const Colors& colors, const char* eol = "\n") {
    std::string t;
    for (const PalEntry& e : colors) t += Triple(e) + eol;
    return t;
}

}  // namespace veltrin::fixtures

/*
 * Decides which format a palette file has, runs the reader for it and brings the outcome into one
 * PaletteFile, whatever the format. Recognition looks at the first bytes and falls back on the
 * name; the chosen reader then opens the path anew. StorePalette copies the colours into a
 * Palette256, and the Load functions chain reading and storing, passing on a failed result with no
 * entry written. FormatPalette goes the other way, from entries to text.
 */
#include "palette/PaletteFile.h"

#include <algorithm>
#include <array>
#include <span>

#include "palette/BmpPalette.h"
#include "palette/FractintMap.h"
#include "palette/GimpPalette.h"
#include "palette/JascPalette.h"
#include "palette/ReadOnlyFile.h"
#include "palette/RiffPalette.h"
#include "palette/TextLines.h"

namespace veltrin {

namespace {

using textlines::kUtf8Bom;
using textlines::StartsWith;

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Only the name is lowered, so ending must be given in lower case. No dot is asked for: a file
// called "bitmap" ends in "map".
bool EndsWithNoCase(std::string_view name, std::string_view ending) {
    if (name.size() < ending.size()) return false;
    const std::string_view tail = name.substr(name.size() - ending.size());
    return std::equal(tail.begin(), tail.end(), ending.begin(), [](char a, char b) { return Lower(a) == b; });
}

FileColor FromEntry(const PalEntry& e) { return FileColor{e.red, e.green, e.blue}; }

void TakeColors(PaletteFile& out, const std::vector<PalEntry>& colors) {
    out.colors.clear();
    for (const PalEntry& e : colors) out.colors.push_back(FromEntry(e));
}

PaletteFile ReadBmp(const std::string& path) {
    PaletteFile out;
    out.format = PaletteFormat::Bmp;
    std::array<PalEntry, 256> table{};
    BitmapFileHeader fh;
    BitmapInfoHeader ih;
    out.result = ReadBmpColorTable(path, fh, ih, table);
    // A file that is not 8-bit has readable headers too, so they are passed on although no colours
    // follow.
    if (out.result.Ok() || out.result.status == PaletteStatus::RejectedNot8Bit) {
        out.headersRead = true;
        out.fileHeader = fh;
        out.infoHeader = ih;
    }
    // Only the first colorsRead entries come from the file; the rest of table still holds its
    // initial zeros.
    if (out.result.Ok())
        for (int k = 0; k < out.result.colorsRead; ++k) out.colors.push_back(FromEntry(table[static_cast<std::size_t>(k)]));
    return out;
}

// The colours of a JASC-PAL file open after its header, as read (signed
// 16-bit, for the viewer); a read error leaves none.
PaletteFile ReadJascColors(JascFile& file) {
    PaletteFile out;
    out.format = PaletteFormat::Jasc;
    std::vector<FileColor> colors;
    std::int16_t r = 0, g = 0, b = 0;
    while (colors.size() < 256 && file.NextColor(r, g, b)) colors.push_back(FileColor{r, g, b});
    // The loop stops in the same way at the end, on a bad field and on a read error, so the cause
    // must be asked for before the colours count as a palette.
    if (file.ReadFailed()) {
        out.result = PaletteResult::Failure(PaletteStatus::Unreadable, file.ReadError());
        return out;
    }
    out.colors = std::move(colors);
    // A good header with no colour after it is still a success, with a count of 0.
    out.result = PaletteResult::Success(static_cast<int>(out.colors.size()));
    return out;
}

PaletteFile ReadJasc(const std::string& path) {
    JascFile file;
    const PaletteResult opened = file.Open(path);
    if (!opened.Ok()) {
        PaletteFile out;
        out.format = PaletteFormat::Jasc;
        out.result = opened;
        return out;
    }
    return ReadJascColors(file);
}

// The file's format, from its first bytes and its name; Loaded, or
// Unreadable when those bytes cannot be read.
PaletteResult RecognizeFormat(const std::string& path, PaletteFormat& format) {
    std::string head;
    bool complete = false;
    // The marks are at most 15 bytes in (a byte order mark and "GIMP Palette").
    const PaletteResult opened = ReadFileHead(path, 16, head, complete);
    // After a failure there are no bytes to judge by, so the name alone sets the format that
    // ReadPalette reports with the error.
    format = opened.Ok() ? PaletteFormatOf(head, path) : PaletteFormatOfName(path);
    return opened;
}

// A file read by its format's reader and stored: the result says how many
// entries were written.
PaletteResult Store(const PaletteFile& file, Palette256& palette256) {
    PaletteResult r = file.result;
    // The count changes its meaning here, from colours read to entries written: a GIMP palette of
    // 16 colours ends up with 256, because they are repeated.
    if (r.Ok()) r.colorsRead = StorePalette(file, palette256);
    return r;
}

// Serves the formats that are parsed from one block of bytes. At most max bytes are read, and
// parse learns from complete whether they are the whole file, so it decides whether a cut one will
// do. It fills a local vector, which reaches the result only on success.
template <class Parse>
PaletteFile ReadWhole(const std::string& path, PaletteFormat format, std::size_t max, Parse parse) {
    PaletteFile out;
    out.format = format;
    std::string bytes;
    bool complete = false;
    out.result = ReadFileHead(path, max, bytes, complete);
    if (!out.result.Ok()) return out;
    std::vector<PalEntry> colors;
    out.result = parse(bytes, complete, colors);
    if (out.result.Ok()) TakeColors(out, colors);
    return out;
}

}  // namespace

PaletteFormat PaletteFormatOfName(std::string_view name) {
    if (EndsWithNoCase(name, "gpl")) return PaletteFormat::Gimp;
    if (EndsWithNoCase(name, "map")) return PaletteFormat::Map;
    if (EndsWithNoCase(name, "pal")) return PaletteFormat::Jasc;
    return PaletteFormat::Bmp;
}

PaletteFormat PaletteFormatOf(std::string_view head, std::string_view name) {
    // Bytes 4 to 7 lie between the two marks and are not compared. The length is tested first
    // because substr throws when its start is past the end.
    if (head.size() >= 12 && StartsWith(head, "RIFF") && head.substr(8, 4) == "PAL ") return PaletteFormat::Riff;
    if (StartsWith(head, "BM")) return PaletteFormat::Bmp;
    // The byte order mark is dropped for the text marks only; "RIFF" and "BM" must be the very
    // first bytes.
    std::string_view text = head;
    if (StartsWith(text, kUtf8Bom)) text.remove_prefix(kUtf8Bom.size());
    if (StartsWith(text, "GIMP Palette")) return PaletteFormat::Gimp;
    if (StartsWith(text, "JASC-PAL")) return PaletteFormat::Jasc;
    return PaletteFormatOfName(name);
}

bool HasPaletteEnding(std::string_view name) {
    for (std::string_view e : {"bmp", "dib", "pal", "gpl", "map"})
        if (EndsWithNoCase(name, e)) return true;
    return false;
}

PaletteFile ReadPaletteAs(const std::string& path, PaletteFormat format) {
    switch (format) {
        case PaletteFormat::Bmp: return ReadBmp(path);
        case PaletteFormat::Jasc: return ReadJasc(path);
        case PaletteFormat::Riff:
            return ReadWhole(path, format, kRiffMaxBytes, [](const std::string& b, bool complete, auto& colors) {
                // ParseRiffPalette is not told whether the bytes are complete, so a file longer
                // than kRiffMaxBytes is refused before the call.
                if (!complete) return PaletteResult::Failure(PaletteStatus::RejectedRiff, texts::kTooLarge);
                return ParseRiffPalette(std::span(reinterpret_cast<const std::uint8_t*>(b.data()), b.size()), colors);
            });
        case PaletteFormat::Gimp:
            return ReadWhole(path, format, textlines::kMaxFileBytes, [](const std::string& b, bool complete,
                                                                        auto& colors) {
                return ParseGimpPalette(b, complete, colors);
            });
        case PaletteFormat::Map:
            return ReadWhole(path, format, textlines::kMaxFileBytes, [](const std::string& b, bool complete,
                                                                        auto& colors) {
                return ParseFractintMap(b, complete, colors);
            });
    }
    // The switch handles every enumerator, so only a value outside them gets here.
    return {};
}

PaletteFile ReadPalette(const std::string& path) {
    PaletteFormat format = PaletteFormat::Bmp;
    const PaletteResult opened = RecognizeFormat(path, format);
    if (!opened.Ok()) {
        PaletteFile out;
        out.format = format;
        out.result = opened;
        return out;
    }
    return ReadPaletteAs(path, format);
}

int StorePalette(const PaletteFile& file, Palette256& palette256) {
    // The empty test also protects the remainder taken below, which would otherwise divide by
    // zero.
    if (!file.result.Ok() || file.colors.empty()) return 0;
    const auto byte = [](std::int16_t v) { return v >= 0 && v <= 255; };
    const auto entry = [](const FileColor& c) {
        return PalEntry{static_cast<std::uint8_t>(c.red), static_cast<std::uint8_t>(c.green),
                        static_cast<std::uint8_t>(c.blue)};
    };
    std::size_t n = 0;
    switch (file.format) {
        case PaletteFormat::Bmp:
        case PaletteFormat::Jasc:
            // Here n counts the leading colours whose three values all fit a byte. If the third
            // colour holds a 300, the loop stops at n = 2: entries 1 and 2 are written, and even
            // good colours after the bad one are left out.
            for (; n < file.colors.size() && n < 256; ++n) {
                const FileColor& c = file.colors[n];
                if (!byte(c.red) || !byte(c.green) || !byte(c.blue)) break;
                palette256[n + 1] = entry(c);
            }
            break;
        case PaletteFormat::Riff:
        case PaletteFormat::Gimp:
        case PaletteFormat::Map:
            // With three colours, entries 1, 2, 3 and 4 take colours 0, 1, 2 and 0, and so on; n
            // ends at 256 however few there are.
            for (; n < 256; ++n) palette256[n + 1] = entry(file.colors[n % file.colors.size()]);
            break;
    }
    return static_cast<int>(n);
}

PaletteResult LoadBitmapPalette(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                const std::string& path) {
    const PaletteFile file = ReadPaletteAs(path, PaletteFormat::Bmp);
    // Done apart from the store, whose success does not matter here: a file refused for its bit
    // count still hands over its headers, while other failures leave fh and ih alone.
    if (file.headersRead) {
        fh = file.fileHeader;
        ih = file.infoHeader;
    }
    return Store(file, palette256);
}

PaletteResult LoadJascEntries(Palette256& palette256, JascFile& f) { return Store(ReadJascColors(f), palette256); }

PaletteResult LoadPaletteFile(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                              const std::string& path) {
    PaletteFormat format = PaletteFormat::Bmp;
    const PaletteResult opened = RecognizeFormat(path, format);
    // Leaves before fh, ih or palette256 has been touched.
    if (!opened.Ok()) return opened;
    switch (format) {
        case PaletteFormat::Bmp: return LoadBitmapPalette(palette256, fh, ih, path);
        case PaletteFormat::Jasc: {
            JascFile f;  // closed on every way out
            const PaletteResult header = f.Open(path);
            if (!header.Ok()) return header;
            return LoadJascEntries(palette256, f);
        }
        case PaletteFormat::Riff:
        case PaletteFormat::Gimp:
        case PaletteFormat::Map: break;
    }
    return Store(ReadPaletteAs(path, format), palette256);
}

// One line is written for each element of colors256, but the JASC header says 256 whatever the
// size, and ParseFractintMap refuses any other number of colours. The caller must therefore pass
// exactly 256.
std::string FormatPalette(PaletteFormat format, const std::vector<PalEntry>& colors256, std::string_view name) {
    std::string out;
    const auto triple = [&out](const PalEntry& c, const char* sep) {
        out += std::to_string(c.red);
        out += sep;
        out += std::to_string(c.green);
        out += sep;
        out += std::to_string(c.blue);
    };
    switch (format) {
        case PaletteFormat::Jasc:
            out = "JASC-PAL\r\n0100\r\n256\r\n";
            for (const PalEntry& c : colors256) {
                triple(c, " ");
                out += "\r\n";
            }
            break;
        case PaletteFormat::Gimp: {
            // A name is one line of text.
            std::string title(name);
            // A name such as "a\nb" would otherwise put "b" on a line of its own, which
            // ParseGimpPalette would try to read as a colour.
            std::replace_if(title.begin(), title.end(), [](char c) { return c == '\r' || c == '\n'; }, ' ');
            out = "GIMP Palette\nName: " + title + "\nColumns: 16\n#\n";
            for (std::size_t k = 0; k < colors256.size(); ++k) {
                triple(colors256[k], " ");
                out += "\tIndex " + std::to_string(k) + "\n";
            }
            break;
        }
        case PaletteFormat::Map:
            for (const PalEntry& c : colors256) {
                triple(c, " ");
                out += "\n";
            }
            break;
        case PaletteFormat::Bmp:
        case PaletteFormat::Riff: break;
    }
    return out;
}

}  // namespace veltrin

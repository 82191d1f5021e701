#pragma once

// One way in for every palette file: the format is recognised, the file is
// read whole into a PaletteFile, and each window takes from it what it shows.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palette/PaletteResult.h"
#include "palette/Records.h"

namespace veltrin {

class JascFile;

enum class PaletteFormat { Bmp, Jasc, Riff, Gimp, Map };

// A colour as the file holds it. Only JASC-PAL numbers may lie outside a
// byte (they are signed 16-bit); the viewer lists them as read.
struct FileColor {
    std::int16_t red = 0;
    std::int16_t green = 0;
    std::int16_t blue = 0;
    friend bool operator==(const FileColor&, const FileColor&) = default;
};

struct PaletteFile {
    PaletteResult result;
    PaletteFormat format = PaletteFormat::Bmp;
    std::vector<FileColor> colors;  // in file order, at most 256; empty unless Loaded
    // The BMP headers, when the file was a BMP that could be read as far as
    // its bit count (Loaded or RejectedNot8Bit).
    bool headersRead = false;
    BitmapFileHeader fileHeader;
    BitmapInfoHeader infoHeader;
};

// The format by content where the file starts with a mark ("RIFF" … "PAL ",
// "GIMP Palette", "JASC-PAL", "BM"), else by the name: its last three
// characters, in any case, "gpl" for GIMP, "map" for a Fractint map, "pal"
// for JASC-PAL, and anything else a BMP.
PaletteFormat PaletteFormatOf(std::string_view head, std::string_view name);
PaletteFormat PaletteFormatOfName(std::string_view name);
// Whether the name ends in one of the palette endings the viewer opens
// (bmp, dib, pal, gpl, map, in any case).
bool HasPaletteEnding(std::string_view name);

// Recognises the format and reads the file. Never throws; a file that cannot
// be opened or read is Unreadable, with the format its name suggests.
PaletteFile ReadPalette(const std::string& path);
// The same, with the format given.
PaletteFile ReadPaletteAs(const std::string& path, PaletteFormat format);

// Stores a loaded file into palette256, entries 1 to 256 (entry 0 is never
// written), each format by its rule: a BMP its table entries, the later
// entries keeping their values; JASC-PAL its colours up to the first that
// is not three bytes, likewise; RIFF, GIMP and Fractint colours repeated in
// order until all 256 are filled. Returns the number of entries written;
// nothing is written unless the file loaded.
int StorePalette(const PaletteFile& file, Palette256& palette256);

// The engine state's loaders, built on the two above: the file read as its
// format's reader reads it, then stored by its format's rule. A rejected or
// unreadable file leaves palette256 as it was; colorsRead is the number of
// entries written.
//
// A BMP colour table: the headers into fh / ih when they could be read
// (Loaded or RejectedNot8Bit).
PaletteResult LoadBitmapPalette(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                const std::string& path);
// The colour lines of a JASC-PAL file whose header has been checked (f is
// open at the first colour); the caller closes it. A read error is
// Unreadable: a file cut short by the disk is not a shorter palette.
PaletteResult LoadJascEntries(Palette256& palette256, JascFile& f);
// What Choose Palette and the command line load: the format recognised as
// ReadPalette does, then a BMP through LoadBitmapPalette, a JASC-PAL file
// through its header check and LoadJascEntries, the other formats read and
// stored.
PaletteResult LoadPaletteFile(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                              const std::string& path);

// 256 colours as the text of a palette file: JASC-PAL in the layout of the
// shipped palettes (CRLF), a GIMP palette named name, or a Fractint map.
// Not for Bmp or Riff, which yield an empty text.
std::string FormatPalette(PaletteFormat format, const std::vector<PalEntry>& colors256, std::string_view name);

}  // namespace veltrin

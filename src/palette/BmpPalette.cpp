/*
 * Extracts the colour table of an 8-bit BMP from the first bytes of the file. ReadBmpColorTable
 * fetches those bytes; ParseBmpColorTable copies them into a fixed buffer, reads the headers field
 * by field, works out where the table starts and how many entries it has, and copies the entries
 * out. The info header's size decides the field widths, the entry size and the table's place, so
 * it is read before anything that depends on it.
 */
#include "palette/BmpPalette.h"

#include "palette/ReadOnlyFile.h"
#include "texts/Texts.h"

namespace veltrin {

namespace {

// Little-endian fields, one after another, from a buffer already padded to
// kBmpMaxReadBytes.
class LeReader {
public:
    explicit LeReader(const std::uint8_t* p) : p_(p) {}
    std::uint16_t U16() {
        const auto v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::uint32_t U32() {
        // Each byte is widened before its shift: a byte of 0x80 or more shifted left by 24 would
        // not fit a signed int.
        const std::uint32_t v = std::uint32_t{p_[0]} | (std::uint32_t{p_[1]} << 8) |
                                (std::uint32_t{p_[2]} << 16) | (std::uint32_t{p_[3]} << 24);
        p_ += 4;
        return v;
    }
    std::int32_t I32() { return static_cast<std::int32_t>(U32()); }

private:
    const std::uint8_t* p_;
};

}  // namespace

namespace {

constexpr std::uint32_t kOs2HeaderBytes = 12;
constexpr std::uint32_t kBiBitfields = 3;

bool KnownHeaderSize(std::uint32_t size) {
    switch (size) {
        case 12: case 40: case 52: case 56: case 108: case 124: return true;
        default: return false;
    }
}

}  // namespace

PaletteResult ParseBmpColorTable(std::span<const std::uint8_t> bytes, BitmapFileHeader& fh,
                                 BitmapInfoHeader& ih, std::array<PalEntry, 256>& colors) {
    // Zero padding stands in for missing bytes; every table fits in it.
    std::array<std::uint8_t, kBmpMaxReadBytes> buf{};
    const std::size_t n = bytes.size() < buf.size() ? bytes.size() : buf.size();
    for (std::size_t i = 0; i < n; ++i) buf[i] = bytes[i];

    BitmapFileHeader f;
    BitmapInfoHeader h;
    LeReader in(buf.data());
    f.bfType = in.U16();
    f.bfSize = in.U32();
    f.bfReserved1 = in.U16();
    f.bfReserved2 = in.U16();
    f.bfOffBits = in.U32();
    h.biSize = in.U32();
    if (h.biSize == kOs2HeaderBytes) {
        // 16-bit width and height, then planes and bit count.
        h.biWidth = in.U16();
        h.biHeight = in.U16();
        h.biPlanes = in.U16();
        h.biBitCount = in.U16();
    } else {
        h.biWidth = in.I32();
        h.biHeight = in.I32();
        h.biPlanes = in.U16();
        h.biBitCount = in.U16();
        h.biCompression = in.U32();
        h.biSizeImage = in.U32();
        h.biXPelsPerMeter = in.I32();
        h.biYPelsPerMeter = in.I32();
        h.biClrUsed = in.U32();
        h.biClrImportant = in.U32();
    }

    // Tested before the layout, and the one failure here that hands the headers back, so the
    // caller can still see the bit count.
    if (h.biBitCount != 8) {
        fh = f;
        ih = h;
        return PaletteResult::Failure(PaletteStatus::RejectedNot8Bit);
    }

    // The plain layout skips the length check below: in a file cut short, the missing entries come
    // out as zeros.
    const bool classic = h.biSize == 40 && h.biCompression != kBiBitfields &&
                         (h.biClrUsed == 0 || h.biClrUsed == 256);
    std::size_t start = kBmpHeadersBytes;
    std::size_t count = 256;
    std::size_t entryBytes = 4;
    if (!classic) {
        if (!KnownHeaderSize(h.biSize))
            return PaletteResult::Failure(PaletteStatus::RejectedBmpLayout, texts::kBmpHeaderSize);
        if (h.biSize == kOs2HeaderBytes) {
            entryBytes = 3;  // an OS/2 table has no reserved byte, and no count
        } else {
            if (h.biClrUsed > 256)
                return PaletteResult::Failure(PaletteStatus::RejectedBmpLayout, texts::kBmpTooManyColors);
            if (h.biClrUsed != 0) count = h.biClrUsed;
        }
        // A 40-byte header with bitfields is followed by three 4-byte masks: the table then starts
        // at 14 + 40 + 12 = 66, and 16 colours of 4 bytes need 130 bytes in all.
        start = 14 + std::size_t{h.biSize} + (h.biSize == 40 && h.biCompression == kBiBitfields ? 12 : 0);
        // Measured against the bytes given, not the padded buffer, or the padding would pass for
        // black entries.
        if (start + count * entryBytes > bytes.size())
            return PaletteResult::Failure(PaletteStatus::RejectedBmpLayout, texts::kBmpTablePastEnd);
    }

    const std::uint8_t* q = buf.data() + start;
    // The file stores blue, green, red; elements of colors from count on keep what the caller had
    // there.
    for (std::size_t k = 0; k < count; ++k, q += entryBytes) colors[k] = PalEntry{q[2], q[1], q[0]};
    fh = f;
    ih = h;
    return PaletteResult::Success(static_cast<int>(count));
}

PaletteResult ReadBmpColorTable(const std::string& path, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                std::array<PalEntry, 256>& colors) {
    std::string bytes;
    bool complete = false;
    // The pixels after the table are not needed, so complete is not looked at.
    PaletteResult r = ReadFileHead(path, kBmpMaxReadBytes, bytes, complete);
    if (!r.Ok()) return r;
    return ParseBmpColorTable(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), fh, ih,
                              colors);
}

}  // namespace veltrin

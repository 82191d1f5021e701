#include "palette/BmpPalette.h"

#include "palette/ReadOnlyFile.h"

namespace veltrin {

namespace {

// Little-endian fields, one after another, from a buffer already padded to
// kBmpReadBytes.
class LeReader {
public:
    explicit LeReader(const std::uint8_t* p) : p_(p) {}
    std::uint16_t U16() {
        const auto v = static_cast<std::uint16_t>(p_[0] | (p_[1] << 8));
        p_ += 2;
        return v;
    }
    std::uint32_t U32() {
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

PaletteResult ParseBmpColorTable(std::span<const std::uint8_t> bytes, BitmapFileHeader& fh,
                                 BitmapInfoHeader& ih, std::array<PalEntry, 256>& colors) {
    std::array<std::uint8_t, kBmpReadBytes> buf{};
    const std::size_t n = bytes.size() < buf.size() ? bytes.size() : buf.size();
    for (std::size_t i = 0; i < n; ++i) buf[i] = bytes[i];

    LeReader in(buf.data());
    fh.bfType = in.U16();
    fh.bfSize = in.U32();
    fh.bfReserved1 = in.U16();
    fh.bfReserved2 = in.U16();
    fh.bfOffBits = in.U32();
    ih.biSize = in.U32();
    ih.biWidth = in.I32();
    ih.biHeight = in.I32();
    ih.biPlanes = in.U16();
    ih.biBitCount = in.U16();
    ih.biCompression = in.U32();
    ih.biSizeImage = in.U32();
    ih.biXPelsPerMeter = in.I32();
    ih.biYPelsPerMeter = in.I32();
    ih.biClrUsed = in.U32();
    ih.biClrImportant = in.U32();

    PaletteResult r;
    if (ih.biBitCount != 8) {
        r.status = PaletteStatus::RejectedNot8Bit;
        return r;
    }
    const std::uint8_t* q = buf.data() + kBmpHeadersBytes;
    for (auto& c : colors) {
        c = PalEntry{q[2], q[1], q[0]};
        q += 4;
    }
    r.colorsRead = 256;
    return r;
}

PaletteResult ReadBmpColorTable(const std::string& path, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                std::array<PalEntry, 256>& colors) {
    ReadOnlyFile file;
    PaletteResult opened = file.Open(path);
    if (!opened.ok()) return opened;

    std::array<char, kBmpReadBytes> raw{};
    std::size_t got = 0;
    std::string error;
    if (!file.ReadUpTo(raw.data(), raw.size(), got, error)) {
        PaletteResult r;
        r.status = PaletteStatus::Unreadable;
        r.error = std::move(error);
        return r;
    }
    file.Close();
    return ParseBmpColorTable(std::span(reinterpret_cast<const std::uint8_t*>(raw.data()), got), fh, ih,
                              colors);
}

PaletteResult LoadBitmapPalette(Palette256& palette256, BitmapFileHeader& fh, BitmapInfoHeader& ih,
                                const std::string& path) {
    std::array<PalEntry, 256> colors{};
    PaletteResult r = ReadBmpColorTable(path, fh, ih, colors);
    if (r.ok()) {
        for (std::size_t k = 0; k < colors.size(); ++k) palette256[k + 1] = colors[k];
    }
    return r;
}

}  // namespace veltrin

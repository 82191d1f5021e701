/*
 * Packs a strip's texel channels and header into OpenEXR bytes in memory, and unpacks such bytes
 * with every claim checked first. EncodeStrip lets the library write through MemoryOut.
 * DecodeStrip has HeaderFits walk the raw header, lets the library read through MemoryIn, then
 * compares attributes with layout and size before it allocates texels. Failed checks and library
 * exceptions on the reading side end as text in StripRead::error. Both directions share the
 * attribute and channel names, so they must change together.
 */
#include "video/StripFile.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfIntAttribute.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfStringAttribute.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <cstring>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace veltrin::video {

namespace {

// OpenEXR writes through a stream it seeks back in (the line offsets).
class MemoryOut final : public Imf::OStream {
public:
    MemoryOut() : Imf::OStream("strip") {}
    void write(const char c[], int n) override {
        // A write after a seek back overwrites in place, and the buffer grows only past its end:
        // with 100 bytes held, 16 bytes written at 8 end at 24 and the size stays 100.
        const std::size_t end = pos_ + static_cast<std::size_t>(n);
        if (end > bytes.size()) bytes.resize(end);
        std::memcpy(bytes.data() + pos_, c, static_cast<std::size_t>(n));
        pos_ = end;
    }
    uint64_t tellp() override { return pos_; }
    void seekp(uint64_t pos) override { pos_ = static_cast<std::size_t>(pos); }
    std::vector<std::uint8_t> bytes;

private:
    std::size_t pos_ = 0;
};

// Borrows the caller's bytes without copying them, so they must outlive the InputFile that reads
// through this stream.
class MemoryIn final : public Imf::IStream {
public:
    MemoryIn(const std::uint8_t* data, std::size_t size) : Imf::IStream("strip"), data_(data), size_(size) {}
    bool read(char c[], int n) override {
        // Subtracting the clamped position cannot wrap. The exception ends up in DecodeStrip's
        // catch.
        if (n < 0 || static_cast<std::size_t>(n) > size_ - std::min(pos_, size_))
            throw std::runtime_error("cut short");
        std::memcpy(c, data_ + pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return pos_ < size_;
    }
    uint64_t tellg() override { return pos_; }
    // A target past the end is clamped to it, so a bad offset makes the next read throw instead of
    // reaching outside the buffer.
    void seekg(uint64_t pos) override { pos_ = static_cast<std::size_t>(std::min<uint64_t>(pos, size_)); }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

constexpr const char* kPlanAttr = "veltrin.plan";
constexpr const char* kStripAttr = "veltrin.strip";
// A strip is never larger than 4 x 7680 x 4320's geometry.
constexpr int kMaxColumns = 1 << 17, kMaxRows = 1 << 14;

// Walks the header's attributes (name, type, size, value) before OpenEXR
// reads it: the library allocates an unknown attribute's stated size before
// it looks at the bytes, and reads the known ones by their own layout. Only
// the types a strip has are taken, each whose size is its layout's.
bool HeaderFits(const std::uint8_t* data, std::size_t size) {
    // Version 2, one part of scan lines, short names: what strips are.
    constexpr std::uint8_t kStart[8] = {0x76, 0x2f, 0x31, 0x01, 0x02, 0x00, 0x00, 0x00};
    if (size < 8 || std::memcmp(data, kStart, 8) != 0) return false;
    std::size_t at = 8;
    auto text = [&](std::string& out) {
        const std::size_t start = at;
        while (at < size && data[at] != 0) ++at;
        if (at >= size || at - start > 31) return false;  // short names
        out.assign(reinterpret_cast<const char*>(data + start), at - start);
        ++at;
        return true;
    };
    // A channel list: entries of a name and 16 bytes, then an empty name.
    auto channels = [&](std::size_t from, std::size_t n) {
        std::size_t p = from;
        const std::size_t end = from + n;
        for (int k = 0; k < 64; ++k) {
            if (p >= end) return false;
            // The empty name must be the list's last byte. For N and NF the entries take 1 + 1 +
            // 16 = 18 and 2 + 1 + 16 = 19 bytes, so p reaches 37 and the list must be 38 bytes
            // long.
            if (data[p] == 0) return p + 1 == end;
            const std::size_t start = p;
            while (p < end && data[p] != 0) ++p;
            if (p >= end || p - start > 31) return false;
            // Steps over the terminator and the 16 bytes; a step beyond the list is caught by the
            // p >= end test of the next turn.
            p += 1 + 16;
        }
        return false;
    };
    for (int attrs = 0; attrs < 64; ++attrs) {
        if (at >= size) return false;
        if (data[at] == 0) return true;  // the end of the header
        std::string name, type;
        if (!text(name) || !text(type) || size - at < 4) return false;
        std::int32_t n = 0;
        std::memcpy(&n, data + at, 4);
        at += 4;
        // The sign is tested before the cast, since a negative size would turn into a huge
        // unsigned one.
        if (n < 0 || static_cast<std::size_t>(n) > size - at) return false;
        const std::size_t len = static_cast<std::size_t>(n);
        // A string may have any length, as the test above already keeps it within the data; an
        // unknown type fails the whole header.
        const bool fits = type == "int" || type == "float" ? len == 4
                          : type == "box2i"                 ? len == 16
                          : type == "v2f"                   ? len == 8
                          : type == "compression" || type == "lineOrder" ? len == 1
                          : type == "string"                ? true
                          : type == "chlist"                ? channels(at, len)
                                                            : false;
        if (!fits) return false;
        at += len;
    }
    return false;
}

// Null both when the attribute is absent and when it has another type, so one test in DecodeStrip
// covers both.
template <class A>
const A* Attr(const Imf::Header& h, const char* name) {
    return h.findTypedAttribute<A>(name);
}

}  // namespace

// The channels must hold columns x rows texels, de too when header.distance is set. The image size
// comes from the channels, U and V from the header; DecodeStrip rejects the file if they differ.
std::vector<std::uint8_t> EncodeStrip(const StripChannels& c, const StripHeader& header) {
    Imf::Header h(c.columns, c.rows);
    h.compression() = Imf::ZIP_COMPRESSION;
    h.lineOrder() = Imf::INCREASING_Y;
    h.channels().insert("N", Imf::Channel(Imf::UINT));
    h.channels().insert("NF", Imf::Channel(Imf::FLOAT));
    if (header.distance) h.channels().insert("DE", Imf::Channel(Imf::FLOAT));
    h.insert(kPlanAttr, Imf::StringAttribute(header.plan));
    h.insert(kStripAttr, Imf::IntAttribute(header.strip));
    h.insert("U", Imf::IntAttribute(header.columns));
    h.insert("V", Imf::IntAttribute(header.rows));
    h.insert("e0", Imf::IntAttribute(header.topExponent));
    h.insert("limit", Imf::IntAttribute(header.limit));
    // Declared outside the block because OutputFile's destructor still seeks back to fill in the
    // line offsets: the bytes are whole only once the block has ended.
    MemoryOut out;
    {
        // Blocks of rows are packed on a few threads and written in order:
        // the bytes do not depend on their number.
        static std::once_flag pool;
        // hardware_concurrency may return 0, which becomes 1 thread; 32 cores give 8.
        std::call_once(pool, [] { Imf::setGlobalThreadCount(static_cast<int>(std::min(8u, std::max(1u, std::thread::hardware_concurrency())))); });
        Imf::OutputFile file(out, h, Imf::globalThreadCount());
        Imf::FrameBuffer fb;
        const std::size_t row = static_cast<std::size_t>(c.columns);
        // The strides place texel (u, v) at index v * columns + u. Slice takes a non-const
        // pointer, though writing the file just reads through it.
        fb.insert("N", Imf::Slice(Imf::UINT, reinterpret_cast<char*>(const_cast<std::uint32_t*>(c.n.data())),
                                  sizeof(std::uint32_t), sizeof(std::uint32_t) * row));
        fb.insert("NF", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(c.nf.data())),
                                   sizeof(float), sizeof(float) * row));
        if (header.distance)
            fb.insert("DE", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(const_cast<float*>(c.de.data())),
                                       sizeof(float), sizeof(float) * row));
        file.setFrameBuffer(fb);
        file.writePixels(c.rows);
    }
    return std::move(out.bytes);
}

// On failure r.header may already be filled, so Ok() has to be asked before it is used.
StripRead DecodeStrip(const std::uint8_t* data, std::size_t size, bool headerOnly) {
    StripRead r;
    // The reader refuses, before it allocates anything for them, images
    // larger than any strip.
    static std::once_flag bounded;
    std::call_once(bounded, [] {
        Imf::Header::setMaxImageSize(kMaxColumns, kMaxRows);
        Imf::Header::setMaxTileSize(kMaxColumns, kMaxRows);
    });
    if (!HeaderFits(data, size)) {
        r.error = "it is not an OpenEXR file, or it is cut short";
        return r;
    }
    try {
        MemoryIn in(data, size);
        Imf::InputFile file(in, 0);
        const Imf::Header& h = file.header();
        const auto* plan = Attr<Imf::StringAttribute>(h, kPlanAttr);
        const auto* strip = Attr<Imf::IntAttribute>(h, kStripAttr);
        const auto* U = Attr<Imf::IntAttribute>(h, "U");
        const auto* V = Attr<Imf::IntAttribute>(h, "V");
        const auto* e0 = Attr<Imf::IntAttribute>(h, "e0");
        const auto* limit = Attr<Imf::IntAttribute>(h, "limit");
        if (!plan || !strip || !U || !V || !e0 || !limit) {
            r.error = "it has no strip attributes";
            return r;
        }
        // Filled by position, so the order must follow StripHeader's fields: a swapped pair of
        // ints would still compile.
        r.header = {plan->value(), strip->value(), U->value(), V->value(), e0->value(), limit->value(),
                    h.channels().findChannel("DE") != nullptr};
        const Imath::Box2i w = h.dataWindow();
        const Imf::Channel* n = h.channels().findChannel("N");
        const Imf::Channel* nf = h.channels().findChannel("NF");
        const Imf::Channel* de = h.channels().findChannel("DE");
        const int cols = r.header.columns, rows = r.header.rows;
        // The data window is inclusive, so 1024 columns end at x = 1023. Other samplings would
        // store fewer texels than the slices below describe.
        if (cols < 1 || rows < 1 || cols > kMaxColumns || rows > kMaxRows || w.min.x != 0 || w.min.y != 0 ||
            w.max.x != cols - 1 || w.max.y != rows - 1 || !n || n->type != Imf::UINT || !nf ||
            nf->type != Imf::FLOAT || (de && de->type != Imf::FLOAT) || n->xSampling != 1 || n->ySampling != 1 ||
            nf->xSampling != 1 || nf->ySampling != 1 || (de && (de->xSampling != 1 || de->ySampling != 1))) {
            r.error = "its layout is not a strip's";
            return r;
        }
        // ZIP packs at most about 1032 to 1: a header that claims more
        // texels than its bytes can hold is not read.
        const double claimed = static_cast<double>(cols) * rows * (de ? 12 : 8);
        if (claimed > 1100.0 * static_cast<double>(size)) {
            r.error = "it is cut short";
            return r;
        }
        // Missing or damaged rows go unnoticed when just the header is read.
        if (headerOnly) return r;
        StripChannels c;
        c.columns = cols;
        c.rows = rows;
        const std::size_t texels = static_cast<std::size_t>(cols) * static_cast<std::size_t>(rows);
        c.n.assign(texels, 0);
        c.nf.assign(texels, 0);
        if (de) c.de.assign(texels, 0);
        const std::size_t row = static_cast<std::size_t>(cols);
        Imf::FrameBuffer fb;
        fb.insert("N", Imf::Slice(Imf::UINT, reinterpret_cast<char*>(c.n.data()), sizeof(std::uint32_t),
                                  sizeof(std::uint32_t) * row));
        fb.insert("NF", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(c.nf.data()), sizeof(float),
                                   sizeof(float) * row));
        if (de)
            fb.insert("DE", Imf::Slice(Imf::FLOAT, reinterpret_cast<char*>(c.de.data()), sizeof(float),
                                       sizeof(float) * row));
        file.setFrameBuffer(fb);
        if (!file.isComplete()) {
            r.error = "it is cut short";
            return r;
        }
        file.readPixels(0, rows - 1);
        // Handed over after all rows were read, so a result never carries a half-read strip.
        r.channels = std::move(c);
    } catch (const std::exception& e) {
        r.error = std::string("it is damaged (") + e.what() + ")";
        r.channels.reset();
    }
    return r;
}

}  // namespace veltrin::video

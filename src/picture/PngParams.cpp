/*
 * Goes through the chunks of a PNG in one forward pass, takes out the text stored under kParamsKey
 * and gives it to ParseText, adding the pixel size from the header chunk. Both entry points wrap
 * their input in a Source, so the same Walk serves bytes in memory and an open file. Nothing seeks
 * back, so each chunk must be used up exactly, its 4 CRC bytes included, before the next header is
 * read. A parameter chunk has its CRC checked first, then is unpacked by ChunkText and stripped of
 * CR LF before it is parsed.
 */
#include "picture/PngParams.h"

#include <zlib.h>

#include <cstring>
#include <optional>
#include <vector>

#include "files/InputFile.h"
#include "picture/PictureFile.h"
#include "texts/Texts.h"

namespace veltrin::picture {

namespace {

constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr std::uint32_t kMaxChunk = 0x7fffffffu;

// PNG numbers have the high byte first: 00 00 01 2C gives 300. Each byte is widened before its
// shift, since as a plain int a byte of 0x80 or more would overflow when shifted by 24.
std::uint32_t Be32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) | p[3];
}

// Bytes in memory or in a file, read in order, with skips.
class Source {
public:
    virtual ~Source() = default;
    virtual std::uint64_t Left() const = 0;
    // Exactly n bytes (n <= Left()).
    virtual bool Read(std::uint8_t* out, std::size_t n) = 0;
    virtual bool Skip(std::uint64_t n) = 0;
};

// Views the caller's bytes without owning them. at_ never passes b_.size(), so the subtraction in
// Left() cannot wrap, and a refused call leaves the position as it was.
class MemorySource : public Source {
public:
    explicit MemorySource(std::span<const std::uint8_t> b) : b_(b) {}
    std::uint64_t Left() const override { return b_.size() - at_; }
    bool Read(std::uint8_t* out, std::size_t n) override {
        if (n > Left()) return false;
        std::memcpy(out, b_.data() + at_, n);
        at_ += n;
        return true;
    }
    bool Skip(std::uint64_t n) override {
        if (n > Left()) return false;
        at_ += static_cast<std::size_t>(n);
        return true;
    }

private:
    std::span<const std::uint8_t> b_;
    std::size_t at_ = 0;
};

// Borrows an open file and takes its size once. at_ counts what went through this object, so
// nothing else may move the file's position meanwhile.
class FileSource : public Source {
public:
    explicit FileSource(files::InputFile& file) : file_(file), size_(file.Size()) {}
    std::uint64_t Left() const override { return size_ - at_; }
    bool Read(std::uint8_t* out, std::size_t n) override {
        std::size_t got = 0;
        // Fewer bytes than asked for: cut short since it was opened.
        if (n > Left() || !file_.ReadUpTo(out, n, got) || got != n) return false;
        at_ += n;
        return true;
    }
    bool Skip(std::uint64_t n) override {
        if (n > Left() || !file_.Skip(n)) return false;
        at_ += n;
        return true;
    }

private:
    files::InputFile& file_;
    std::uint64_t size_;
    std::uint64_t at_ = 0;
};

// The size stays 0 x 0 in a failed result made here.
PngParamsResult Fail(std::string why) {
    PngParamsResult r;
    r.error = std::move(why);
    return r;
}

// Inflates zlib data of at most `limit` bytes; more is refused.
enum class Inflated { Ok, TooLong, Damaged };
Inflated Inflate(const std::uint8_t* data, std::size_t n, std::size_t limit, std::string& out) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return Inflated::Damaged;
    // The one byte beyond the limit tells a text that just fits from one that is too long: with a
    // limit of 100, 100 bytes out are accepted and 101 mean TooLong.
    out.assign(limit + 1, '\0');
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(n);
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = inflate(&z, Z_FINISH);
    const std::size_t got = out.size() - z.avail_out;
    inflateEnd(&z);
    // Tested before rc, because a stream that fills the buffer may also stop short of Z_STREAM_END
    // and would then be reported as damaged.
    if (got > limit) return Inflated::TooLong;
    if (rc != Z_STREAM_END) return Inflated::Damaged;
    out.resize(got);
    return Inflated::Ok;
}

// The text of a parameter chunk after its keyword and NUL: plain (tEXt), a
// compression method and zlib data (zTXt), or a compression flag and method,
// a language tag, a translated keyword and the text, compressed or not
// (iTXt). Empty with the reason when it cannot be had.
std::optional<std::string> ChunkText(const std::string& type, const std::uint8_t* d, std::size_t n, std::string& why) {
    const std::uint8_t* end = d + n;
    bool compressed = false;
    if (type == "zTXt") {
        if (n < 1 || d[0] != 0) return why = texts::kPngDamaged, std::nullopt;
        compressed = true;
        d += 1;
    } else if (type == "iTXt") {
        // The method byte counts only when the flag says compressed; 0 is deflate, the one method
        // PNG defines.
        if (n < 2 || d[0] > 1 || (d[0] == 1 && d[1] != 0)) return why = texts::kPngDamaged, std::nullopt;
        compressed = d[0] == 1;
        d += 2;
        // Each pass steps over one field and its NUL. For "en", NUL, NUL, "text" the first pass
        // ends after the tag, the second finds an empty keyword, and d is left at "text".
        for (int field = 0; field < 2; ++field) {  // the language tag, the translated keyword
            const auto* nul = static_cast<const std::uint8_t*>(std::memchr(d, 0, static_cast<std::size_t>(end - d)));
            if (!nul) return why = texts::kPngDamaged, std::nullopt;
            d = nul + 1;
        }
    }
    if (!compressed) return std::string(reinterpret_cast<const char*>(d), static_cast<std::size_t>(end - d));
    std::string text;
    // Twice kMaxTextBytes leaves room for CR LF line ends, which are removed only after this.
    switch (Inflate(d, static_cast<std::size_t>(end - d), 2 * kMaxTextBytes, text)) {
        case Inflated::Ok: return text;
        case Inflated::TooLong: why = texts::kParamsTooLong; return std::nullopt;
        case Inflated::Damaged: break;
    }
    why = texts::kPngDamaged;
    return std::nullopt;
}

// Lines ended by CR LF, as a text tool may write them, read as LF.
std::string WithoutCarriageReturns(std::string text) {
    std::string out;
    out.reserve(text.size());
    // Only a CR directly before an LF is dropped; one that stands alone or ends the text is kept.
    for (std::size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) out += text[i];
    return out;
}

// A chunk's CRC covers its type and data but not its length, which is why Walk keeps the 4 type
// bytes in front of the data.
bool CrcMatches(const std::uint8_t* typeAndData, std::size_t n, const std::uint8_t* crc) {
    const uLong c = crc32(crc32(0L, Z_NULL, 0), typeAndData, static_cast<uInt>(n));
    return static_cast<std::uint32_t>(c) == Be32(crc);
}

PngParamsResult Walk(Source& src) {
    std::uint8_t sig[8];
    if (src.Left() < 8 || !src.Read(sig, 8) || std::memcmp(sig, kSignature, 8) != 0) return Fail(texts::kNotPng);
    const std::string key = kParamsKey;
    // Compressed text may grow a little beyond its plain size; the iTXt
    // fields before it are short.
    const std::size_t maxParams = key.size() + 1 + kMaxTextBytes + kMaxTextBytes / 64 + 1024;
    // Also records that a parameter chunk was already seen.
    std::optional<std::string> text;
    bool first = true;
    std::uint32_t width = 0, height = 0;
    std::vector<std::uint8_t> chunk;  // type and data of a chunk being read
    while (true) {
        std::uint8_t head[8];
        if (!src.Read(head, 8)) return Fail(texts::kPngTruncated);
        const std::uint32_t length = Be32(head);
        if (length > kMaxChunk) return Fail(texts::kPngDamaged);
        for (int i = 4; i < 8; ++i) {
            const bool letter = (head[i] >= 'A' && head[i] <= 'Z') || (head[i] >= 'a' && head[i] <= 'z');
            if (!letter) return Fail(texts::kPngDamaged);
        }
        const std::string type(reinterpret_cast<const char*>(head + 4), 4);
        // Checked before the length is used to skip or to size a buffer; the 4 is the CRC.
        if (src.Left() < std::uint64_t{length} + 4) return Fail(texts::kPngTruncated);
        // Refuses both a first chunk that is not IHDR and a second IHDR later on.
        if (first != (type == "IHDR")) return Fail(texts::kPngDamaged);
        const bool isText = type == "tEXt" || type == "zTXt" || type == "iTXt";
        const bool wanted = type == "IHDR" || isText;
        if (!wanted) {
            if (!src.Skip(std::uint64_t{length} + 4)) return Fail(texts::kPngTruncated);
            // IEND is the only way out of the loop without a failure; bytes after it are not
            // looked at.
            if (type == "IEND") break;
            continue;
        }
        // A text chunk is read whole only when its keyword is ours.
        chunk.assign(head + 4, head + 8);
        if (isText) {
            // Reads no more than the keyword and its NUL. A shorter chunk gives a smaller peek,
            // which cannot match, and the skip below then covers what is left and the CRC.
            const std::size_t peek = std::min<std::size_t>(length, key.size() + 1);
            chunk.resize(4 + peek);
            if (!src.Read(chunk.data() + 4, peek)) return Fail(texts::kPngTruncated);
            const bool ours = peek == key.size() + 1 && std::memcmp(chunk.data() + 4, key.data(), key.size()) == 0 &&
                              chunk[4 + key.size()] == 0;
            if (!ours) {
                if (!src.Skip(std::uint64_t{length} - peek + 4)) return Fail(texts::kPngTruncated);
                continue;
            }
            if (text) return Fail(texts::kPngDamaged);  // two sets of parameters
            // Comes after the keyword test, so a long text under another keyword is skipped and
            // does not fail the picture.
            if (length > maxParams) return Fail(texts::kParamsTooLong);
            chunk.resize(4 + std::size_t{length});
            if (!src.Read(chunk.data() + 4 + peek, length - peek)) return Fail(texts::kPngTruncated);
        } else {
            if (length != 13) return Fail(texts::kPngDamaged);
            chunk.resize(4 + 13);
            if (!src.Read(chunk.data() + 4, 13)) return Fail(texts::kPngTruncated);
        }
        std::uint8_t crc[4];
        if (!src.Read(crc, 4)) return Fail(texts::kPngTruncated);
        if (!CrcMatches(chunk.data(), chunk.size(), crc)) return Fail(texts::kPngDamaged);
        if (type == "IHDR") {
            width = Be32(chunk.data() + 4);
            height = Be32(chunk.data() + 8);
            first = false;
        } else {
            std::string why;
            // The keyword match guarantees length >= key.size() + 1, so this subtraction cannot
            // wrap; it may give 0.
            text = ChunkText(type, chunk.data() + 4 + key.size() + 1, length - key.size() - 1, why);
            if (!text) return Fail(why);
        }
    }
    if (!text) return Fail(texts::kNoParams);
    // Compared before the casts to int below, which values above 2^31 - 1 would not survive.
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide) return Fail(texts::kBadSize);
    PngParamsResult r;
    // Fills only the ParseResult part. The picture's size is set next whether or not the text
    // parsed.
    static_cast<ParseResult&>(r) = ParseText(WithoutCarriageReturns(std::move(*text)));
    r.width = static_cast<int>(width);
    r.height = static_cast<int>(height);
    return r;
}

}  // namespace

PngParamsResult ReadPngParams(std::span<const std::uint8_t> bytes) {
    MemorySource src(bytes);
    return Walk(src);
}

PngParamsResult ReadPngParamsFile(const std::string& path) {
    files::InputFile file;
    if (!file.Open(path)) return Fail(file.Error());
    FileSource src(file);
    return Walk(src);
}

}  // namespace veltrin::picture

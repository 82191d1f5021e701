/*
 * Exports a picture to a PNG or BMP file and derives formats and frame names from paths.
 * ExportPicture opens a pending file, settles the parameters and has the renderer feed bands of
 * rows to a sink, which encodes them straight into that file; a commit at the end puts it in
 * place. A sink must be started before its first row, and the PNG one finished after its last.
 * Both sinks hold a reference to the pending file, so it has to outlive them.
 */
#include "picture/PictureFile.h"

#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include "files/PendingFile.h"
#include "texts/Texts.h"

namespace veltrin::picture {

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

// Index of the extension's dot in the file part of the path, or npos.
std::size_t ExtensionDot(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return std::string::npos;
    if (dot == (slash == std::string::npos ? 0 : slash + 1)) return std::string::npos;  // ".png" alone
    return dot;
}

// libpng reports errors by a long jump: every call into it sits in a
// function with only trivial objects, behind its own setjmp.
class PngSink : public RowSink {
public:
    PngSink(files::PendingFile& out, int width, int level) : out_(out), width_(width), level_(level) {}
    ~PngSink() override {
        if (png_) png_destroy_write_struct(&png_, &info_);
    }

    bool Start(const std::string& software, const std::string& params, int width, int height) {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, this, &PngSink::OnError, &PngSink::OnWarning);
        if (!png_) return false;
        info_ = png_create_info_struct(png_);
        if (!info_) return false;
        rowPointers_.reserve(64);
        // Members rather than locals, because StartPng passes their buffers to libpng and may hold
        // no object whose destructor a long jump would skip.
        software_ = software;
        params_ = params;
        return StartPng(width, height);
    }

    bool Rows(int, int count, const std::uint8_t* pixels) override {
        // Filled here and not in WriteRows, so that growing the vector lies outside the reach of a
        // long jump. Row i starts at i * width * 3: with width 100, row 2 starts at byte 600. The
        // row number is ignored, so bands must come in order from the top.
        rowPointers_.resize(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            rowPointers_[static_cast<std::size_t>(i)] =
                const_cast<std::uint8_t*>(pixels) + static_cast<std::size_t>(i) * static_cast<std::size_t>(width_) * 3;
        return WriteRows(count);
    }

    bool Finish() {
        // Set anew in StartPng, WriteRows and here, since a jump to a point set in a function that
        // has already returned is undefined.
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_end(png_, info_);
        return !failed_;
    }

private:
    bool StartPng(int width, int height) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_set_write_fn(png_, this, &PngSink::OnWrite, &PngSink::OnFlush);
        png_set_IHDR(png_, info_, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                     PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_set_compression_level(png_, level_);
        // No row filter: these pictures are runs of equal colours, which
        // deflate finds as they are; the Sub filter made the seahorse view 11 %
        // larger and trying every filter doubled the encoder's time.
        png_set_filter(png_, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
        png_text text[2] = {};
        text[0].compression = PNG_TEXT_COMPRESSION_NONE;
        text[0].key = const_cast<char*>(kSoftwareKey);
        text[0].text = software_.data();
        text[0].text_length = software_.size();
        text[1].compression = PNG_TEXT_COMPRESSION_NONE;
        text[1].key = const_cast<char*>(kParamsKey);
        text[1].text = params_.data();
        text[1].text_length = params_.size();
        png_set_text(png_, info_, text, 2);
        png_write_info(png_, info_);
        return !failed_;
    }

    bool WriteRows(int count) {
        if (setjmp(png_jmpbuf(png_))) return false;
        png_write_rows(png_, rowPointers_.data(), static_cast<png_uint_32>(count));
        return !failed_;
    }

    static void OnWrite(png_structp png, png_bytep data, png_size_t size) {
        auto* self = static_cast<PngSink*>(png_get_io_ptr(png));
        if (!self->out_.Write(data, size)) {
            self->failed_ = true;
            // The callback has no return value, so this is how a failed write stops libpng:
            // png_error calls OnError, which jumps back to the setjmp of the running call.
            // ExportPicture takes the reason from the pending file.
            png_error(png, "write failed");
        }
    }
    // Has to exist although it does nothing: given a null one, libpng falls back on its own, which
    // takes the io pointer for a stdio FILE.
    static void OnFlush(png_structp) {}
    [[noreturn]] static void OnError(png_structp png, png_const_charp) {
        auto* self = static_cast<PngSink*>(png_get_error_ptr(png));
        self->failed_ = true;
        png_longjmp(png, 1);
    }
    static void OnWarning(png_structp, png_const_charp) {}

    files::PendingFile& out_;
    int width_;
    int level_;
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
    std::vector<png_bytep> rowPointers_;
    std::string software_, params_;
    bool failed_ = false;
};

// Writes uncompressed 24-bit rows. BMP stores the bottom row first and each pixel as blue, green,
// red, so Bgr and BottomUp ask the renderer for that order and Rows only adds the padding.
class BmpSink : public RowSink {
public:
    BmpSink(files::PendingFile& out, int width) : out_(out), width_(width) {}
    bool Bgr() const override { return true; }
    bool BottomUp() const override { return true; }

    // Rounds a row up to a multiple of four bytes: width 5 has 15 bytes, and 18 with its low two
    // bits cleared is 16. Computed in 64 bits so that large pictures are measured without
    // overflow.
    static std::uint64_t RowBytes(int width) { return (static_cast<std::uint64_t>(width) * 3 + 3) & ~std::uint64_t{3}; }

    bool Start(int width, int height) {
        const std::uint64_t image = RowBytes(width) * static_cast<std::uint64_t>(height);
        std::uint8_t h[54] = {};
        auto put16 = [&](int at, std::uint32_t v) {
            h[at] = static_cast<std::uint8_t>(v);
            h[at + 1] = static_cast<std::uint8_t>(v >> 8);
        };
        auto put32 = [&](int at, std::uint32_t v) {
            put16(at, v & 0xffff);
            put16(at + 2, v >> 16);
        };
        h[0] = 'B';
        h[1] = 'M';
        // The casts to 32 bits lose nothing, because ExportPicture has refused larger files. A 5 x
        // 2 picture has 32 image bytes and 86 in all.
        put32(2, static_cast<std::uint32_t>(54 + image));
        // Pixels start at 54, after the 14-byte file header and the 40-byte information header.
        // Fields not set stay zero, among them the compression, where zero means none.
        put32(10, 54);
        put32(14, 40);
        put32(18, static_cast<std::uint32_t>(width));
        put32(22, static_cast<std::uint32_t>(height));  // positive: bottom row first
        put16(26, 1);
        put16(28, 24);
        put32(34, static_cast<std::uint32_t>(image));
        // In pixels per metre: 72 / 0.0254 is 2834.6.
        put32(38, 2835);  // 72 dots per inch
        put32(42, 2835);
        return out_.Write(h, sizeof h);
    }

    bool Rows(int, int count, const std::uint8_t* pixels) override {
        static constexpr std::uint8_t kPad[3] = {};
        const std::size_t bytes = static_cast<std::size_t>(width_) * 3;
        const std::size_t pad = static_cast<std::size_t>(RowBytes(width_)) - bytes;
        for (int i = 0; i < count; ++i) {
            if (!out_.Write(pixels + static_cast<std::size_t>(i) * bytes, bytes)) return false;
            if (pad && !out_.Write(kPad, pad)) return false;
        }
        return true;
    }

private:
    files::PendingFile& out_;
    int width_;
};

std::string Software() { return std::string(texts::kAppTitle) + ' ' + texts::kVersion; }

}  // namespace

std::optional<PictureFormat> FormatOfPath(const std::string& path) {
    const std::size_t dot = ExtensionDot(path);
    if (dot == std::string::npos) return std::nullopt;
    const std::string ext = Lower(path.substr(dot));
    if (ext == ".png") return PictureFormat::Png;
    if (ext == ".bmp" || ext == ".dib") return PictureFormat::Bmp;
    return std::nullopt;
}

std::string FrameNumber(long long i) {
    std::string n = std::to_string(i);
    if (i < 10) n.insert(n.begin(), '0');
    return n;
}

std::string FrameName(const std::string& path, long long i) {
    const std::size_t dot = ExtensionDot(path);
    const std::string stem = dot == std::string::npos ? path : path.substr(0, dot);
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot);
    return stem + FrameNumber(i) + ext;
}

ExportResult ExportPicture(const PictureParams& p, const std::string& path, PictureFormat format,
                           const RenderOptions& options, int pngLevel) {
    ExportResult result;
    auto fail = [&](const std::string& why) {
        result.outcome = RenderOutcome::SinkFailed;
        result.error = why;
        return result;
    };
    if (std::string why = Validate(p); !why.empty()) return fail(why);
    // Counted in 64 bits: a row of 40000 pixels takes 120000 bytes, and 40000 such rows come to
    // more than the 4294967295 the size field holds.
    if (format == PictureFormat::Bmp &&
        54 + BmpSink::RowBytes(p.width) * static_cast<std::uint64_t>(p.height) > 0xffffffffu)
        return fail(texts::kBmpTooLarge);

    files::PendingFile out;
    // Opened before any drawing, so an unwritable path is reported at once and not after a long
    // render.
    if (!out.Open(path)) return fail(out.Error());
    // The deep engine and the automatic settings before the first byte, so
    // that the parameters written hold the density and depth drawn with.
    const PreparedPicture prepared = PreparePicture(p, options);
    if (!prepared.ok) {
        result.outcome = prepared.outcome;
        if (const char* why = OutcomeText(prepared.outcome)) result.error = why;
        return result;  // the temporary file goes with `out`
    }
    // Set before drawing, so a cancelled or failed render also tells the parameters it worked
    // with.
    result.drawn = prepared.params;
    RenderOutcome outcome = RenderOutcome::Done;
    if (format == PictureFormat::Png) {
        PngSink sink(out, p.width, pngLevel);
        if (!sink.Start(Software(), ToText(prepared.params), p.width, p.height)) return fail(out.Error().empty() ? texts::kCannotEncode : out.Error());
        outcome = RenderPrepared(prepared, sink, options);
        if (outcome == RenderOutcome::Done && !sink.Finish()) outcome = RenderOutcome::SinkFailed;
    } else {
        BmpSink sink(out, p.width);
        if (!sink.Start(p.width, p.height)) return fail(out.Error());
        outcome = RenderPrepared(prepared, sink, options);
    }
    if (outcome == RenderOutcome::Cancelled) {
        result.outcome = outcome;
        return result;  // the temporary file goes with `out`
    }
    // Null for outcomes without words of their own; Done has to be one of them, or a finished
    // picture would never be committed.
    if (const char* why = OutcomeText(outcome)) {
        result.outcome = outcome;
        result.error = why;
        return result;
    }
    if (outcome == RenderOutcome::SinkFailed) return fail(out.Error().empty() ? texts::kCannotEncode : out.Error());
    // Comes last, with the sink already destroyed and its bytes handed over; the earlier returns
    // leave the path as it was.
    if (!out.Commit()) return fail(out.Error());
    return result;
}

}  // namespace veltrin::picture

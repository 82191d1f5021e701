/*
 * Splits a stream of bytes into fields and reads numbers from them, three to a colour. Each way of
 * opening sets up a source or a text and ends in CheckHeader, which closes the object again on
 * failure. Characters are taken one at a time through Peek, which calls Refill once the window
 * from pos_ to len_ is used up; a text is a single window, while a source supplies one after
 * another.
 */
#include "palette/JascPalette.h"

#include <charconv>

#include "palette/TextLines.h"

namespace veltrin {

namespace {

constexpr std::size_t kBufferBytes = 64 * 1024;
constexpr std::string_view kMagic = "JASC-PAL";

bool IsSeparator(char c) {
    return c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

// Locale-independent and strict: the whole field must be the number.
bool ParseInt16(std::string_view text, std::int16_t& v) {
    if (text.empty()) return false;
    const char* end = text.data() + text.size();
    // Both tests are needed: "40000" fails with a range error, while "12x" converts to 12 but
    // leaves ptr short of end.
    const auto [ptr, ec] = std::from_chars(text.data(), end, v);
    return ec == std::errc{} && ptr == end;
}

}  // namespace

PaletteResult JascFile::Open(const std::string& path) {
    Close();
    PaletteResult opened = file_.Open(path);
    if (!opened.Ok()) return opened;
    return OpenSource(file_);
}

PaletteResult JascFile::OpenSource(ByteSource& source) {
    // Open passes file_ itself, already opened, and Close would shut it again; for another source
    // the old state is cleared here.
    if (&source != &file_) Close();
    source_ = &source;
    storage_.resize(kBufferBytes);
    fromFile_ = true;
    open_ = true;
    return CheckHeader();
}

PaletteResult JascFile::OpenText(std::string_view text) {
    Close();
    data_ = text.data();
    len_ = text.size() < kJascMaxScanBytes ? text.size() : static_cast<std::size_t>(kJascMaxScanBytes);
    open_ = true;
    return CheckHeader();
}

void JascFile::Close() {
    file_.Close();
    source_ = nullptr;
    storage_.clear();
    storage_.shrink_to_fit();
    data_ = nullptr;
    len_ = pos_ = 0;
    scanned_ = 0;
    fromFile_ = open_ = ended_ = drained_ = failed_ = false;
}

PaletteResult JascFile::CheckHeader() {
    char c = 0;
    if (Peek(c) && textlines::StartsWith(std::string_view(data_ + pos_, len_ - pos_), textlines::kUtf8Bom)) {
        pos_ += textlines::kUtf8Bom.size();
    }

    PaletteResult r = PaletteResult::Success(0);
    Field f;
    if (!NextField(f) || f.tooLong || f.view() != kMagic) {
        r.status = PaletteStatus::RejectedNotJasc;
    } else {
        Field version;
        Field count;
        std::int16_t n = 0;
        if (!NextField(version) || !NextField(count) || count.tooLong || !ParseInt16(count.view(), n) ||
            n != 256) {
            r.status = PaletteStatus::RejectedNot256Jasc;
        }
    }
    // A header cut short by a read error is no verdict on the file.
    if (failed_) r = PaletteResult::Failure(PaletteStatus::Unreadable, readError_);
    if (!r.Ok()) Close();
    return r;
}

bool JascFile::Refill() {
    if (!fromFile_ || drained_ || scanned_ >= kJascMaxScanBytes) return false;
    std::size_t want = storage_.size();
    // The last read is shortened so that scanned_ never passes kJascMaxScanBytes.
    if (kJascMaxScanBytes - scanned_ < want) want = static_cast<std::size_t>(kJascMaxScanBytes - scanned_);
    std::size_t got = 0;
    std::string error;
    if (!source_->ReadUpTo(storage_.data(), want, got, error)) {
        drained_ = failed_ = true;
        readError_ = std::move(error);
        return false;
    }
    if (got == 0) {
        drained_ = true;
        return false;
    }
    data_ = storage_.data();
    len_ = got;
    pos_ = 0;
    scanned_ += got;
    return true;
}

bool JascFile::Peek(char& c) {
    if (pos_ == len_ && !Refill()) return false;
    c = data_[pos_];
    return true;
}

bool JascFile::NextField(Field& f) {
    f = Field{};
    char c = 0;
    while (Peek(c) && IsSeparator(c)) ++pos_;
    if (!Peek(c)) return false;
    // A field may run across a refill, which overwrites storage_, so its characters are copied
    // into f. Those beyond its capacity are still consumed, and the next call starts at the next
    // field.
    while (Peek(c) && !IsSeparator(c)) {
        if (f.size < f.text.size())
            f.text[f.size++] = c;
        else
            f.tooLong = true;
        ++pos_;
    }
    return true;
}

bool JascFile::NextInt16(std::int16_t& v) {
    Field f;
    return NextField(f) && !f.tooLong && ParseInt16(f.view(), v);
}

bool JascFile::NextColor(std::int16_t& r, std::int16_t& g, std::int16_t& b) {
    if (!open_ || ended_) return false;
    std::int16_t cr = 0, cg = 0, cb = 0;
    // Locals hold the values until all three are good, so a colour cut short leaves r, g and b
    // untouched. The bad field is already consumed, and ended_ keeps later calls from carrying on
    // behind it.
    if (!NextInt16(cr) || !NextInt16(cg) || !NextInt16(cb)) {
        ended_ = true;
        return false;
    }
    r = cr;
    g = cg;
    b = cb;
    return true;
}

}  // namespace veltrin

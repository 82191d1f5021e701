// What the palette readers share: the result texts and their byte source.
#include "palette/PaletteResult.h"
#include "palette/ReadOnlyFile.h"
#include "texts/Texts.h"

namespace veltrin {

// Gives one fixed text for each status, empty for Loaded; the return after the switch serves a
// value that matches no case.
const char* PaletteMessage(PaletteStatus status) {
    switch (status) {
        case PaletteStatus::Loaded: return "";
        case PaletteStatus::RejectedNot8Bit: return texts::kNot8BitPalette;
        case PaletteStatus::RejectedNotJasc: return texts::kNotJasc;
        case PaletteStatus::RejectedNot256Jasc: return texts::kNot256Jasc;
        case PaletteStatus::Unreadable: return texts::kCannotRead;
        case PaletteStatus::NotRead: return texts::kCannotRead;
        case PaletteStatus::RejectedBmpLayout: return texts::kBadBmpLayout;
        case PaletteStatus::RejectedRiff: return texts::kBadRiff;
        case PaletteStatus::RejectedGimp: return texts::kBadGimp;
        case PaletteStatus::RejectedMap: return texts::kBadMap;
    }
    return texts::kCannotRead;
}

std::string PaletteResult::Message() const { return PaletteMessage(status); }

// A status not listed here counts as true, so a newly added one does too until it gets a case.
bool PaletteResult::NamesFile() const {
    switch (status) {
        case PaletteStatus::Loaded:
        case PaletteStatus::RejectedNot8Bit:
        case PaletteStatus::RejectedNotJasc:
        case PaletteStatus::RejectedNot256Jasc: return false;
        default: return true;
    }
}

namespace {

PaletteResult Unreadable(std::string reason) {
    PaletteResult r;
    r.status = PaletteStatus::Unreadable;
    r.error = std::move(reason);
    return r;
}

}  // namespace

PaletteResult ReadOnlyFile::Open(const std::string& path) {
    if (!file_.Open(path)) return Unreadable(file_.Error());
    return PaletteResult::Success(0);
}

// error is written only on failure; after a good read it keeps whatever the caller had in it.
bool ReadOnlyFile::ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error) {
    if (file_.ReadUpTo(buf, n, got)) return true;
    error = file_.Error();
    return false;
}

// Each call opens the file anew and so starts at its first byte, whatever was read from the same
// path before.
PaletteResult ReadFileHead(const std::string& path, std::size_t max, std::string& bytes, bool& complete) {
    ReadOnlyFile file;
    PaletteResult opened = file.Open(path);
    if (!opened.Ok()) return opened;
    // One byte more than wanted tells whether the file goes on.
    std::string buf(max + 1, '\0');
    std::size_t got = 0;
    std::string error;
    // Leaving here keeps the caller's bytes and complete as they were, since both are written only
    // after a good read.
    if (!file.ReadUpTo(buf.data(), buf.size(), got, error)) return Unreadable(std::move(error));
    // With a max of 16 the request is for 17 bytes: a count up to 16 is taken as the whole file,
    // while 17 means there is more, and the extra byte is cut off again.
    complete = got <= max;
    buf.resize(complete ? got : max);
    bytes = std::move(buf);
    return PaletteResult::Success(0);
}

}  // namespace veltrin

// What the palette readers share: the result texts and the safe file opener.
#include <cerrno>
#include <system_error>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "palette/PaletteResult.h"
#include "palette/ReadOnlyFile.h"
#include "texts/Texts.h"

namespace veltrin {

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

std::string PaletteResult::message() const { return PaletteMessage(status); }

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

PaletteResult UnreadableErrno(int err) { return Unreadable(std::generic_category().message(err)); }

PaletteResult RefuseKind(mode_t mode) {
    if (S_ISDIR(mode)) return UnreadableErrno(EISDIR);
    return Unreadable(texts::kNotRegularFile);
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

void ReadOnlyFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

PaletteResult ReadOnlyFile::Open(const std::string& path) {
    Close();
    // Look before opening: opening a FIFO blocks until a writer comes, and
    // opening some devices has side effects.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return UnreadableErrno(errno);
    if (!S_ISREG(st.st_mode)) return RefuseKind(st.st_mode);

    // O_NONBLOCK in case the path was swapped for a FIFO since the stat;
    // the fstat below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return UnreadableErrno(errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int err = errno;
        ::close(fd);
        return S_ISREG(st.st_mode) ? UnreadableErrno(err) : RefuseKind(st.st_mode);
    }
    fd_ = fd;
    return PaletteResult::Success(0);
}

bool ReadOnlyFile::ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error) {
    got = 0;
    if (fd_ < 0) {
        error = std::generic_category().message(EBADF);
        return false;
    }
    while (got < n) {
        const ssize_t k = ::read(fd_, buf + got, n - got);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EINTR) continue;
            error = std::generic_category().message(errno);
            return false;
        }
        got += static_cast<std::size_t>(k);
    }
    return true;
}

PaletteResult ReadFileHead(const std::string& path, std::size_t max, std::string& bytes, bool& complete) {
    ReadOnlyFile file;
    PaletteResult opened = file.Open(path);
    if (!opened.ok()) return opened;
    // One byte more than wanted tells whether the file goes on.
    std::string buf(max + 1, '\0');
    std::size_t got = 0;
    std::string error;
    if (!file.ReadUpTo(buf.data(), buf.size(), got, error)) return Unreadable(std::move(error));
    complete = got <= max;
    buf.resize(complete ? got : max);
    bytes = std::move(buf);
    return PaletteResult::Success(0);
}

}  // namespace veltrin

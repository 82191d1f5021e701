/*
 * Opens a regular file by path and reads it forward through one descriptor, fd_, where -1 means
 * nothing is open. Open has to succeed before ReadUpTo or Skip, which otherwise fail with the text
 * for EBADF. Failures go through Fail, which stores the reason and returns false, so each method
 * can return its result directly.
 */
#include "files/InputFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ErrnoText.h"
#include "texts/Texts.h"

namespace veltrin::files {

std::string RefusedKind(unsigned mode) {
    if (S_ISREG(mode)) return {};
    return S_ISDIR(mode) ? texts::kIsFolder : texts::kNotRegularFile;
}

InputFile::~InputFile() { Close(); }

void InputFile::Close() {
    if (fd_ >= 0) ::close(fd_);
    // Without this a second Close, such as the destructor's, could close a number the system has
    // since given to another file.
    fd_ = -1;
}

bool InputFile::Fail(const std::string& why) {
    error_ = why;
    return false;
}

bool InputFile::Open(const std::string& path) {
    Close();
    error_.clear();
    // Look before opening, then open without blocking in case the path was
    // swapped for a FIFO since the look, and refuse what the descriptor
    // turns out to be.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return Fail(ErrnoText(errno));
    if (std::string why = RefusedKind(st.st_mode); !why.empty()) return Fail(why);
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return Fail(ErrnoText(errno));
    if (::fstat(fd, &st) != 0) {
        // close may overwrite errno, so fstat's reason is saved first.
        const int err = errno;
        ::close(fd);
        return Fail(ErrnoText(err));
    }
    if (std::string why = RefusedKind(st.st_mode); !why.empty()) {
        ::close(fd);
        return Fail(why);
    }
    fd_ = fd;
    size_ = static_cast<std::uint64_t>(st.st_size);
    return true;
}

bool InputFile::ReadUpTo(void* buf, std::size_t n, std::size_t& got) {
    got = 0;
    if (fd_ < 0) return Fail(ErrnoText(EBADF));
    auto* out = static_cast<char*>(buf);
    while (got < n) {
        // read may return fewer bytes than asked for, so only 0 counts as the end of the file.
        const ssize_t k = ::read(fd_, out + got, n - got);
        if (k == 0) break;
        if (k < 0) {
            if (errno == EINTR) continue;
            return Fail(ErrnoText(errno));
        }
        got += static_cast<std::size_t>(k);
    }
    return true;
}

bool InputFile::Skip(std::uint64_t n) {
    if (fd_ < 0) return Fail(ErrnoText(EBADF));
    // Seeking past the end succeeds too; the next ReadUpTo then returns true with got at 0.
    if (::lseek(fd_, static_cast<off_t>(n), SEEK_CUR) < 0) return Fail(ErrnoText(errno));
    return true;
}

}  // namespace veltrin::files

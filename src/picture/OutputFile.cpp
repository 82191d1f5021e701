#include "picture/OutputFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "picture/ErrnoText.h"
#include "texts/Texts.h"

namespace veltrin::picture {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;

// The folder part of path with its slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}
}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
    return false;
}

bool OutputFile::FailErrno() { return Fail(ErrnoText(errno)); }

bool OutputFile::Open(const std::string& path) {
    Abandon();
    failed_ = false;
    error_.clear();
    if (path.empty() || path.back() == '/') return Fail(texts::kNoFileName);
    struct stat st {};
    const bool replacing = ::stat(path.c_str(), &st) == 0;
    if (replacing) {
        if (S_ISDIR(st.st_mode)) return Fail(texts::kIsFolder);
        // A device or a pipe must never be replaced by the renamed file.
        if (!S_ISREG(st.st_mode)) return Fail(texts::kNotRegularFile);
        if (::access(path.c_str(), W_OK) != 0) return Fail(texts::kNotWritable);
    }
    target_ = path;
    // A short name of our own in the target's folder, so any name the folder
    // takes for the target leaves room for it; O_EXCL passes over one left
    // by an earlier process with our pid. A new file's mode is the umask's.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(path);
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        const std::string name =
            folder + ".veltrin-export-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = name;
        } else if (errno != EEXIST) {
            return FailErrno();
        }
    }
    if (fd_ < 0) return FailErrno();
    // A file written over keeps its permissions.
    if (replacing && ::fchmod(fd_, st.st_mode & 07777) != 0) {
        const int err = errno;
        Abandon();
        errno = err;
        return FailErrno();
    }
    buffer_.reserve(kBufferBytes);
    return true;
}

bool OutputFile::Flush() {
    const std::uint8_t* p = buffer_.data();
    std::size_t left = buffer_.size();
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailErrno();
        }
        if (n == 0) return Fail(ErrnoText(ENOSPC));
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    buffer_.clear();
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const std::size_t room = kBufferBytes - buffer_.size();
        const std::size_t n = size < room ? size : room;
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        size -= n;
        if (buffer_.size() == kBufferBytes && !Flush()) return false;
    }
    return true;
}

bool OutputFile::Commit() {
    if (failed_ || fd_ < 0) return false;
    if (!Flush()) return false;
    if (::fsync(fd_) != 0) return FailErrno();
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return FailErrno();
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return FailErrno();
    temp_.clear();
    return true;
}

void OutputFile::Abandon() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    buffer_.clear();
}

}  // namespace veltrin::picture

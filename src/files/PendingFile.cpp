#include "files/PendingFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/ErrnoText.h"
#include "files/InputFile.h"
#include "texts/Texts.h"

namespace veltrin::files {

namespace {
constexpr std::size_t kBufferBytes = 1 << 20;
// Names tried for the temporary file before giving up: those left by a
// crashed process with the same id (in a container the id repeats at every
// start) are passed over.
constexpr int kTempAttempts = 100;

// The folder part of path with its slash, or "" for a bare name.
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Follows path through its symbolic links to the file they name, which need
// not exist yet. False with errno set on a loop or a link that cannot be read.
bool FollowLinks(std::string& path) {
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return true;
        std::string to(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 255) + 1, '\0');
        for (;;) {
            const ssize_t n = ::readlink(path.c_str(), to.data(), to.size());
            if (n < 0) return false;
            if (static_cast<std::size_t>(n) < to.size()) {
                to.resize(static_cast<std::size_t>(n));
                break;
            }
            to.resize(to.size() * 2);
        }
        path = to.front() == '/' ? to : FolderOf(path) + to;
    }
    errno = ELOOP;
    return false;
}
}  // namespace

PendingFile::PendingFile(Durability durability) : durability_(durability) {}

PendingFile::~PendingFile() { Abandon(); }

bool PendingFile::Fail(const std::string& why) {
    if (!failed_) error_ = why;
    failed_ = true;
    Abandon();
    return false;
}

bool PendingFile::FailErrno(int code) { return Fail(ErrnoText(code != 0 ? code : EIO)); }

bool PendingFile::Open(const std::string& path) {
    Abandon();
    failed_ = false;
    error_.clear();
    if (path.empty() || path.back() == '/') return Fail(texts::kNoFileName);
    target_ = path;
    if (!FollowLinks(target_)) return FailErrno(errno);
    struct stat st {};
    const bool replacing = ::stat(target_.c_str(), &st) == 0;
    if (replacing) {
        // A device or a pipe must never be replaced by the renamed file.
        if (std::string why = RefusedKind(st.st_mode); !why.empty()) return Fail(why);
        if (::access(target_.c_str(), W_OK) != 0) return Fail(texts::kNotWritable);
    }
    // A short name of our own in the target's folder, so any name the folder
    // takes for the target leaves room for it. A new file's mode is the umask's.
    static std::atomic<unsigned> counter{0};
    const std::string folder = FolderOf(target_);
    for (int attempt = 0; attempt < kTempAttempts && fd_ < 0; ++attempt) {
        std::string name = folder + ".veltrin-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".part";
        fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0) {
            temp_ = std::move(name);
        } else if (errno != EEXIST) {
            return FailErrno(errno);
        }
    }
    if (fd_ < 0) return FailErrno(EEXIST);
    // A file written over keeps its permissions.
    if (replacing && ::fchmod(fd_, st.st_mode & 07777) != 0) return FailErrno(errno);
    return true;
}

bool PendingFile::WriteAll(const std::uint8_t* p, std::size_t left) {
    // A nearly full disk takes part of a write and refuses the rest with its
    // reason: the loop goes on until it does.
    while (left > 0) {
        const ssize_t n = ::write(fd_, p, left);
        if (n < 0) {
            if (errno == EINTR) continue;
            return FailErrno(errno);
        }
        if (n == 0) return FailErrno(ENOSPC);
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

bool PendingFile::Flush() {
    if (!WriteAll(buffer_.data(), buffer_.size())) return false;
    buffer_.clear();
    return true;
}

bool PendingFile::Write(const void* data, std::size_t size) {
    if (failed_ || fd_ < 0) return false;
    const auto* p = static_cast<const std::uint8_t*>(data);
    // A block as large as the buffer goes straight to the file.
    if (buffer_.empty() && size >= kBufferBytes) return WriteAll(p, size);
    if (buffer_.capacity() < kBufferBytes) buffer_.reserve(kBufferBytes);
    while (size > 0) {
        const std::size_t n = std::min(size, kBufferBytes - buffer_.size());
        buffer_.insert(buffer_.end(), p, p + n);
        p += n;
        size -= n;
        if (buffer_.size() == kBufferBytes && !Flush()) return false;
    }
    return true;
}

bool PendingFile::Close() {
    if (failed_ || temp_.empty()) return false;
    if (fd_ < 0) return true;  // closed already
    if (!Flush()) return false;
    if (durability_ == Durability::EachFile && ::fsync(fd_) != 0) return FailErrno(errno);
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return FailErrno(errno);
    return true;
}

bool PendingFile::Commit() {
    if (failed_ || temp_.empty()) {
        if (error_.empty()) error_ = texts::kNoFileName;
        return false;
    }
    if (!Close()) return false;
    if (::rename(temp_.c_str(), target_.c_str()) != 0) return FailErrno(errno);
    temp_.clear();
    return true;
}

void PendingFile::Abandon() {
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

bool SyncFolder(const std::string& folder, std::string& error) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        error = ErrnoText(errno);
        return false;
    }
    const bool ok = ::syncfs(fd) == 0;
    const int saved = errno;
    ::close(fd);
    if (!ok) error = ErrnoText(saved);
    return ok;
}

}  // namespace veltrin::files

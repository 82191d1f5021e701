#include "platform/BmpWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::platform {

QString ErrnoText(int code) {
    char buf[256];
    // The GNU form returns the text, in buf or in static storage.
    return QString::fromLocal8Bit(strerror_r(code, buf, sizeof buf));
}

namespace {
bool Fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

// Frames are written on worker threads: the reason must come from the
// thread-safe form, never from a buffer other threads share.
bool FailErrno(QString* error) { return Fail(error, ErrnoText(errno)); }

// What must not be written over, and the picture as BMP bytes.
bool Prepare(const QImage& image, const QString& path, QByteArray* bytes, QString* error) {
    if (path.isEmpty()) return Fail(error, T(texts::kNoFileName));
    const QFileInfo info(path);
    if (info.isDir()) return Fail(error, T(texts::kIsFolder));
    // A device or pipe must never be replaced by the renamed temporary file.
    if (info.exists() && !info.isFile()) return Fail(error, T(texts::kNotRegularFile));
    if (info.exists() && !info.isWritable()) return Fail(error, T(texts::kNotWritable));
    // Encoded in memory first: one write instead of one per pixel row.
    QBuffer buffer(bytes);
    buffer.open(QIODevice::WriteOnly);
    // From RGB32 the encoder writes 24 bits a pixel, and fastest.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!rgb.save(&buffer, "BMP")) return Fail(error, T(texts::kCannotEncode));
    return true;
}
}  // namespace

PendingBmp::PendingBmp(Durability durability) : durability_(durability) {}

PendingBmp::~PendingBmp() { Cancel(); }

bool PendingBmp::Write(const QImage& image, const QString& path, QString* error) {
    Cancel();
    QByteArray bytes;
    if (!Prepare(image, path, &bytes, error)) return false;
    if (durability_ == Durability::Deferred) return WriteDeferred(bytes, path, error);

    file_ = std::make_unique<QSaveFile>(path);
    // Writing straight over the target when no temporary file can be made
    // would put the old file at risk: fail instead.
    file_->setDirectWriteFallback(false);
    if (!file_->open(QIODevice::WriteOnly)) {
        const QString why = file_->errorString();
        file_.reset();
        return Fail(error, why);
    }
    if (file_->write(bytes) != bytes.size() || !file_->flush()) {
        const QString why = file_->errorString();
        Cancel();
        return Fail(error, why);
    }
    return true;
}

bool PendingBmp::WriteDeferred(const QByteArray& bytes, const QString& path, QString* error) {
    // A name of our own beside the target, unique within and across processes.
    static std::atomic<unsigned> counter{0};
    target_ = LocalPath(path);
    temp_ = target_ + ".part-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
    const int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        temp_.clear();
        return FailErrno(error);
    }
    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<std::size_t>(left));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const int saved = errno;
            ::close(fd);
            Cancel();
            errno = saved != 0 ? saved : EIO;
            return FailErrno(error);
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0) {
        const int saved = errno;
        Cancel();
        errno = saved;
        return FailErrno(error);
    }
    return true;
}

bool PendingBmp::Commit(QString* error) {
    if (durability_ == Durability::Deferred) {
        if (temp_.empty()) return Fail(error, T(texts::kNoFileName));
        if (::rename(temp_.c_str(), target_.c_str()) != 0) {
            const int saved = errno;
            Cancel();
            errno = saved;
            return FailErrno(error);
        }
        temp_.clear();
        return true;
    }
    if (!file_) return Fail(error, T(texts::kNoFileName));
    const bool ok = file_->commit();  // flushes the file to disk, then renames it in
    const QString why = file_->errorString();
    file_.reset();
    return ok ? true : Fail(error, why);
}

void PendingBmp::Cancel() {
    if (!temp_.empty()) {
        ::unlink(temp_.c_str());
        temp_.clear();
    }
    if (!file_) return;
    file_->cancelWriting();
    file_.reset();  // the temporary file is removed unless committed
}

bool SaveBmp(const QImage& image, const QString& path, QString* error) {
    PendingBmp bmp;
    return bmp.Write(image, path, error) && bmp.Commit(error);
}

bool SyncFolder(const QString& folder, QString* error) {
    const int fd = ::open(LocalPath(folder).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return FailErrno(error);
    const bool ok = ::syncfs(fd) == 0;
    const int saved = errno;
    ::close(fd);
    errno = saved;
    return ok ? true : FailErrno(error);
}

}  // namespace veltrin::platform

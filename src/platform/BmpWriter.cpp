#include "BmpWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

#include "Texts.h"
#include "Widgets.h"

namespace veltrin::platform {

namespace {
bool Fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}
}  // namespace

PendingBmp::PendingBmp() = default;

PendingBmp::~PendingBmp() { Cancel(); }

bool PendingBmp::Write(const QImage& image, const QString& path, QString* error) {
    Cancel();
    if (path.isEmpty()) return Fail(error, T(texts::kNoFileName));
    const QFileInfo info(path);
    if (info.isDir()) return Fail(error, T(texts::kIsFolder));
    // A device or pipe must never be replaced by the renamed temporary file.
    if (info.exists() && !info.isFile()) return Fail(error, T(texts::kNotRegularFile));

    // Encoded in memory first: one write instead of one per pixel row.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // From RGB32 the encoder writes 24 bits a pixel, and fastest.
        const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
        if (!rgb.save(&buffer, "BMP")) {
            return Fail(error, T(texts::kCannotEncode));
        }
    }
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
    // Reach the disk now, so that Commit only renames: files written side by
    // side then share the disk's flushes instead of taking turns.
    if (::fdatasync(file_->handle()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        Cancel();
        return Fail(error, why);
    }
    return true;
}

bool PendingBmp::Commit(QString* error) {
    if (!file_) return Fail(error, T(texts::kNoFileName));
    const bool ok = file_->commit();
    const QString why = file_->errorString();
    file_.reset();
    return ok ? true : Fail(error, why);
}

void PendingBmp::Cancel() {
    if (!file_) return;
    file_->cancelWriting();
    file_.reset();  // the temporary file is removed unless committed
}

bool SaveBmp(const QImage& image, const QString& path, QString* error) {
    PendingBmp bmp;
    return bmp.Write(image, path, error) && bmp.Commit(error);
}

}  // namespace veltrin::platform

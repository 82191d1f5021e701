#include "platform/BmpWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <string>

#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::platform {

namespace {
bool Fail(QString* error, const QString& why) {
    if (error) *error = why;
    return false;
}

bool Fail(QString* error, const std::string& why) { return Fail(error, QString::fromLocal8Bit(why)); }
}  // namespace

bool PendingBmp::Write(const QImage& image, const QString& path, QString* error) {
    Cancel();
    // The target is looked at before the picture is encoded, so a name that
    // may not be written costs nothing.
    if (!file_.Open(LocalPath(path))) return Fail(error, file_.Error());
    // Encoded in memory first: one write instead of one per pixel row.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // From RGB32 the encoder writes 24 bits a pixel, and fastest.
    const QImage rgb = image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
    if (!rgb.save(&buffer, "BMP")) {
        Cancel();
        return Fail(error, T(texts::kCannotEncode));
    }
    if (!file_.Write(bytes.constData(), static_cast<std::size_t>(bytes.size())) || !file_.Close())
        return Fail(error, file_.Error());
    return true;
}

bool PendingBmp::Commit(QString* error) {
    return file_.Commit() || Fail(error, file_.Error().empty() ? std::string(texts::kNoFileName) : file_.Error());
}

bool SaveBmp(const QImage& image, const QString& path, QString* error) {
    PendingBmp bmp;
    return bmp.Write(image, path, error) && bmp.Commit(error);
}

bool SyncFolder(const QString& folder, QString* error) {
    std::string why;
    return files::SyncFolder(LocalPath(folder), why) || Fail(error, why);
}

}  // namespace veltrin::platform

#include "BmpWriter.h"

#include <QFileInfo>
#include <QSaveFile>

namespace veltrin::platform {

bool SaveBmp(const QImage& image, const QString& path, QString* error) {
    auto fail = [&](const QString& why) {
        if (error) *error = why;
        return false;
    };
    if (path.isEmpty()) return fail(QStringLiteral("No file name."));
    const QFileInfo info(path);
    if (info.isDir()) return fail(QStringLiteral("It is a folder."));
    // A device or pipe must never be replaced by the renamed temporary file.
    if (info.exists() && !info.isFile()) return fail(QStringLiteral("It is not a regular file."));
    QSaveFile file(path);
    // Writing straight into a device such as /dev/full must fail, not
    // pretend: QSaveFile falls back to direct writes only when asked to.
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly)) return fail(file.errorString());
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    if (!rgb.save(&file, "BMP")) {
        file.cancelWriting();
        return fail(file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("Write error."));
    }
    if (!file.commit()) return fail(file.errorString());
    return true;
}

}  // namespace veltrin::platform

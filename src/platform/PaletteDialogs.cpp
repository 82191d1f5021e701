/*
 * Picks the folder a palette dialog starts in by testing candidates on disk in a fixed order, and
 * turns a reader's result into message text. Both functions only compute strings: nothing is shown
 * and no folder is created.
 */
#include "platform/PaletteDialogs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "platform/Widgets.h"
#include "texts/Texts.h"

namespace veltrin::platform {

QString PalettesFolder(const QString& relative) {
    // The folder may be written with backslashes; read either separator.
    QString rel = relative;
    rel.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An absolute `relative` passes through unchanged; ".\Palettes" has become "./Palettes", and
    // cleanPath drops the "./".
    const QString below = QDir::cleanPath(QDir::current().absoluteFilePath(rel));
    if (QFileInfo(below).isDir()) return below;

    const QString installed =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/veltrin/Palettes"));
    if (QFileInfo(installed).isDir()) return installed;
#ifdef VELTRIN_SOURCE_PALETTES
    const QString source = QDir::cleanPath(QStringLiteral(VELTRIN_SOURCE_PALETTES));
    if (QFileInfo(source).isDir()) return source;
#endif
    // No candidate exists, so the caller gets the first one, which may name nothing on disk.
    return below;
}

QString PaletteFault(const PaletteResult& r, const QString& name) {
    if (r.Ok()) return {};
    if (!r.NamesFile()) return QString::fromStdString(r.Message());
    return FileFault(r.Message().c_str(), name, QString::fromStdString(r.error));
}

}  // namespace veltrin::platform

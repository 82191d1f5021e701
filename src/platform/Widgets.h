#pragma once

// Small helpers every window of the program uses.
#include <QDir>
#include <QFile>
#include <QFont>
#include <QString>
#include <QWidget>
#include <string>

#include "platform/Window.h"

namespace veltrin::platform {

// A text of the catalogue as Qt takes it.
inline QString T(const char* s) { return QString::fromUtf8(s); }

// A file name as the C library (and so the palette readers) takes it.
inline std::string LocalPath(const QString& name) { return QFile::encodeName(name).toStdString(); }

// A fixed-size top-level window that can be minimised but not maximised.
inline constexpr Qt::WindowFlags kFixedWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                                                     Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint |
                                                     Qt::MSWindowsFixedSizeDialogHint;

// The type of the program's windows: small enough for the twips layout,
// large enough to read, on every machine (the font is a package dependency).
inline QFont ProgramFont(double points = 8) {
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(points);
    return f;
}

// A message about a file: the lead text, the file in the system's own
// separators, then the reason on a line of its own when there is one.
inline QString FileFault(const char* lead, const QString& path, const QString& reason) {
    QString text = T(lead) + QDir::toNativeSeparators(path);
    if (!reason.isEmpty()) text += QLatin1Char('\r') + reason;
    return text;
}

// Gives a control the name the program knows it by and its accessible name.
template <typename W>
W* Named(W* w, const char* name, const QString& accessible) {
    w->setObjectName(QString::fromUtf8(name));
    w->setAccessibleName(accessible);
    return w;
}

// Places a control by its layout in twips, shifted up by topOffsetPx pixels.
inline void Place(QWidget* w, double left, double top, double width, double height, double topOffsetPx = 0) {
    QRect r = TwipsRect(w, left, top, width, height);
    r.translate(0, static_cast<int>(-topOffsetPx));
    w->setGeometry(r);
}

}  // namespace veltrin::platform

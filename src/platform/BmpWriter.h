#pragma once

#include <QImage>
#include <QString>

namespace veltrin::platform {

// Writes the image as a 24-bit BMP through a temporary file renamed into
// place, so a failed save never destroys an existing file. On failure
// returns false and puts the reason in *error.
bool SaveBmp(const QImage& image, const QString& path, QString* error);

}  // namespace veltrin::platform

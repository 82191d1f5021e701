#pragma once

#include <QImage>
#include <QString>
#include <memory>

class QSaveFile;

namespace veltrin::platform {

// A BMP file written to a temporary file beside its target and renamed into
// place only by Commit, so a failed or abandoned save never destroys an
// existing file.
class PendingBmp {
public:
    PendingBmp();
    ~PendingBmp();  // abandons an uncommitted file
    PendingBmp(const PendingBmp&) = delete;
    PendingBmp& operator=(const PendingBmp&) = delete;

    // Encodes the image as a 24-bit BMP into the temporary file.
    bool Write(const QImage& image, const QString& path, QString* error);
    bool Commit(QString* error);
    void Cancel();

private:
    std::unique_ptr<QSaveFile> file_;
};

// Write and Commit in one: false with the reason in *error on failure.
bool SaveBmp(const QImage& image, const QString& path, QString* error);

}  // namespace veltrin::platform

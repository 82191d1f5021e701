#pragma once

#include <QImage>
#include <QString>

#include "files/PendingFile.h"

namespace veltrin::platform {

// A picture as a 24-bit BMP file, through the program's one safe-write path
// (files::PendingFile): a failed or abandoned save never destroys an existing
// file, and a failure names its reason as the system gives it.
class PendingBmp {
public:
    explicit PendingBmp(files::Durability durability = files::Durability::EachFile) : file_(durability) {}
    PendingBmp(const PendingBmp&) = delete;
    PendingBmp& operator=(const PendingBmp&) = delete;

    // Encodes the image into the temporary file beside the target.
    bool Write(const QImage& image, const QString& path, QString* error);
    // Renames it into place.
    bool Commit(QString* error);
    void Cancel() { file_.Abandon(); }

private:
    files::PendingFile file_;
};

// Write and Commit in one, the file on disk before it is renamed in: false
// with the reason in *error on failure.
bool SaveBmp(const QImage& image, const QString& path, QString* error);

// Makes everything written to the file system that holds the folder reach
// the disk.
bool SyncFolder(const QString& folder, QString* error);

}  // namespace veltrin::platform

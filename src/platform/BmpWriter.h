#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <string>

class QSaveFile;

namespace veltrin::platform {

// When a written file reaches the disk.
enum class Durability {
    EachFile,  // before the file is renamed into place (a picture the user saves)
    Deferred,  // later, with SyncFolder (a series of animation frames)
};

// A BMP file written to a temporary file beside its target and renamed into
// place only by Commit, so a failed or abandoned save never destroys an
// existing file.
class PendingBmp {
public:
    explicit PendingBmp(Durability durability = Durability::EachFile);
    ~PendingBmp();  // abandons an uncommitted file
    PendingBmp(const PendingBmp&) = delete;
    PendingBmp& operator=(const PendingBmp&) = delete;

    // Encodes the image as a 24-bit BMP into the temporary file.
    bool Write(const QImage& image, const QString& path, QString* error);
    bool Commit(QString* error);
    void Cancel();

private:
    bool WriteDeferred(const QByteArray& bytes, const QString& path, QString* error);

    Durability durability_;
    std::unique_ptr<QSaveFile> file_;  // EachFile
    std::string temp_, target_;        // Deferred
};

// Write and Commit in one, the file on disk before it is renamed in: false
// with the reason in *error on failure.
bool SaveBmp(const QImage& image, const QString& path, QString* error);

// The system's text for an errno value; safe on any thread.
QString ErrnoText(int code);

// Makes everything written to the file system that holds the folder reach
// the disk.
bool SyncFolder(const QString& folder, QString* error);

}  // namespace veltrin::platform

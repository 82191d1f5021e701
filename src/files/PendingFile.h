#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrin::files {

// When a written file reaches the disk.
enum class Durability {
    EachFile,  // before the file is renamed into place (a picture, an export, a palette)
    Deferred,  // later, with SyncFolder (a series of animation frames)
};

// The one safe way the program writes a file: into a temporary file beside
// its target, renamed over it only when complete, so a failed, cancelled or
// interrupted write leaves no partial file and never harms an existing one.
// A target that is a symbolic link writes the file it points to and keeps
// the link; a replaced file keeps its permissions. Every failure gives its
// reason in Error().
class PendingFile {
public:
    explicit PendingFile(Durability durability = Durability::EachFile);
    ~PendingFile();  // abandons an uncommitted file
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    // False when the target may not be written (none given, a folder, not a
    // regular file, not writable) or the temporary file cannot be made.
    bool Open(const std::string& path);
    // Buffered; false once any write has failed.
    bool Write(const void* data, std::size_t size);
    // Everything written is in the temporary file (and on the disk, for
    // EachFile), not yet in place. Commit does it when it has not been done.
    bool Close();
    // Renames the complete file into place.
    bool Commit();
    // Removes the temporary file.
    void Abandon();

    const std::string& Error() const { return error_; }
    // The file that will be replaced: the path, through its links.
    const std::string& Target() const { return target_; }

private:
    bool Flush();
    bool WriteAll(const std::uint8_t* p, std::size_t n);
    bool Fail(const std::string& why);
    bool FailErrno(int code);

    Durability durability_;
    int fd_ = -1;
    std::string target_, temp_, error_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

// Makes everything written to the file system that holds the folder reach
// the disk; false with the reason in error.
bool SyncFolder(const std::string& folder, std::string& error);

}  // namespace veltrin::files

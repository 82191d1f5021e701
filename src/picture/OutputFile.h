#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace veltrin::picture {

// A file written beside its target under a temporary name and renamed into
// place only by Commit, so a failed, cancelled or interrupted export never
// leaves a partial file and never harms an existing one.
class OutputFile {
public:
    OutputFile() = default;
    ~OutputFile();  // abandons an uncommitted file
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // False with the reason in Error() when the target may not be written.
    bool Open(const std::string& path);
    // Buffered; false once any write has failed.
    bool Write(const void* data, std::size_t size);
    // Flushes, makes the file reach the disk and renames it into place.
    bool Commit();
    // Removes the temporary file.
    void Abandon();

    const std::string& Error() const { return error_; }

private:
    bool Flush();
    bool Fail(const std::string& why);
    bool FailErrno();

    int fd_ = -1;
    std::string target_, temp_, error_;
    std::vector<std::uint8_t> buffer_;
    bool failed_ = false;
};

}  // namespace veltrin::picture

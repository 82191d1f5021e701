#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace veltrin::files {

// A regular file open for reading, closed by the destructor: the one
// guarded opener of every reader. Pipes, devices, sockets and folders are
// refused before they are opened, since opening a FIFO blocks until a writer
// comes and opening some devices has side effects.
class InputFile {
public:
    InputFile() = default;
    ~InputFile();
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;

    // False with the reason in Error(): the system's, or that it is a
    // folder, or not a regular file.
    bool Open(const std::string& path);
    // Up to n bytes into buf, fewer only at the end of the file; false on a
    // read error, with its reason in Error().
    bool ReadUpTo(void* buf, std::size_t n, std::size_t& got);
    // Moves n bytes on without reading them.
    bool Skip(std::uint64_t n);
    void Close();

    bool IsOpen() const { return fd_ >= 0; }
    // The file's size when it was opened.
    std::uint64_t Size() const { return size_; }
    const std::string& Error() const { return error_; }

private:
    bool Fail(const std::string& why);

    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::string error_;
};

// Why a file of this mode is not read or written over; "" for a regular file.
std::string RefusedKind(unsigned mode);

}  // namespace veltrin::files

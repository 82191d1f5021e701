#pragma once

#include <cstddef>
#include <string>

#include "palette/PaletteResult.h"

namespace veltrin {

// A regular file open for reading, closed by the destructor. Pipes, devices,
// sockets and folders are refused before they are opened, so nothing that
// could block or has side effects on open is ever touched.
class ReadOnlyFile {
public:
    ReadOnlyFile() = default;
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile&) = delete;
    ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

    // Loaded or Unreadable (with the reason).
    PaletteResult Open(const std::string& path);
    // Reads up to n bytes into buf, fewer only at end of file. False on a
    // read error, with the reason in error.
    bool ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error);
    void Close();
    bool IsOpen() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace veltrin

#pragma once

#include <cstddef>
#include <string>

#include "files/InputFile.h"
#include "palette/PaletteResult.h"

namespace veltrin {

// Where a streaming reader takes its bytes from: a file, or a fake in tests.
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Reads up to n bytes into buf, fewer only at end of file. False on a
    // read error, with the reason in error.
    virtual bool ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error) = 0;
};

// The program's guarded opener as a byte source: a regular file open for
// reading, closed by the destructor; pipes, devices, sockets and folders
// are refused before they are opened.
class ReadOnlyFile : public ByteSource {
public:
    // Loaded or Unreadable (with the reason).
    PaletteResult Open(const std::string& path);
    bool ReadUpTo(char* buf, std::size_t n, std::size_t& got, std::string& error) override;
    void Close() { file_.Close(); }
    bool IsOpen() const { return file_.IsOpen(); }

private:
    files::InputFile file_;
};

// The first max bytes of a file (all of it when shorter) into bytes;
// complete says whether that was the whole file. Loaded or Unreadable.
PaletteResult ReadFileHead(const std::string& path, std::size_t max, std::string& bytes, bool& complete);

}  // namespace veltrin

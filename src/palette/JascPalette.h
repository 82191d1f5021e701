#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "palette/Records.h"
#include "palette/PaletteResult.h"
#include "palette/ReadOnlyFile.h"

namespace veltrin {

// A JASC-PAL file is a stream of fields separated by any run of commas,
// spaces, tabs and line ends (CR, LF or CRLF). Line breaks carry no meaning:
// a colour is simply the next three fields, so "1 2 3 4 5 6" on one line is
// two colours and "1\n2\n3" is one. A UTF-8 byte order mark before the first
// field is skipped.
//
// The file is streamed through a small buffer and at most kJascMaxScanBytes
// are looked at; past that the file reads as ended. A field longer than
// kJascMaxFieldChars is kept only as "too long", which is never a number.
inline constexpr std::size_t kJascMaxFieldChars = 64;
inline constexpr std::uint64_t kJascMaxScanBytes = 32u << 20;

class JascFile {
public:
    JascFile() = default;
    JascFile(const JascFile&) = delete;
    JascFile& operator=(const JascFile&) = delete;

    // Opens the file and checks its header: "JASC-PAL" exactly, a version
    // (ignored), then the number 256. On Loaded the file is positioned at the
    // first colour; on any other result it is closed.
    PaletteResult Open(const std::string& path);
    // The same over text held by the caller, which must outlive the reads.
    PaletteResult OpenText(std::string_view text);
    // The same over a source held by the caller, which must outlive the reads.
    PaletteResult OpenSource(ByteSource& source);

    // The next three fields, each a decimal signed 16-bit integer. False at
    // the end of the file, on a read error, or on a field that is not an
    // integer or does not fit 16 bits; every later call is false too.
    bool NextColor(std::int16_t& r, std::int16_t& g, std::int16_t& b);
    // Whether the reads stopped on a read error rather than at the end or
    // on a bad field; its reason then in ReadError().
    bool ReadFailed() const { return failed_; }
    const std::string& ReadError() const { return readError_; }

    void Close();
    bool IsOpen() const { return open_; }

private:
    struct Field {
        std::array<char, kJascMaxFieldChars> text{};
        std::size_t size = 0;
        bool tooLong = false;
        std::string_view view() const { return {text.data(), size}; }
    };

    PaletteResult CheckHeader();
    bool Refill();
    bool Peek(char& c);
    bool NextField(Field& f);
    bool NextInt16(std::int16_t& v);

    ReadOnlyFile file_;
    ByteSource* source_ = nullptr;
    std::string readError_;
    std::vector<char> storage_;
    const char* data_ = nullptr;
    std::size_t len_ = 0;
    std::size_t pos_ = 0;
    std::uint64_t scanned_ = 0;
    bool fromFile_ = false;
    bool open_ = false;
    bool ended_ = false;
    bool drained_ = false;
    bool failed_ = false;
};

}  // namespace veltrin

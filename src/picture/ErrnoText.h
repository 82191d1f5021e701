#pragma once

#include <cstring>
#include <string>

namespace veltrin::picture {

// The system's reason for an error code. Exports and their checks run on
// worker threads, so never std::strerror, whose buffer the threads share.
inline std::string ErrnoText(int code) {
    char buf[256];
    // The GNU form returns the text, in buf or in static storage.
    return strerror_r(code, buf, sizeof buf);
}

}  // namespace veltrin::picture

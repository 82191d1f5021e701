#include "files/ErrnoText.h"

#include <cstring>

namespace veltrin::files {

std::string ErrnoText(int code) {
    char buf[256];
    // The GNU form returns the text, in buf or in static storage.
    return strerror_r(code, buf, sizeof buf);
}

}  // namespace veltrin::files

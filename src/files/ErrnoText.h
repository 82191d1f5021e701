#pragma once

#include <string>

namespace veltrin::files {

// The system's reason for an error code, safe on any thread: exports, their
// checks and animation frames run on workers, so never std::strerror, whose
// buffer the threads share.
std::string ErrnoText(int code);

}  // namespace veltrin::files

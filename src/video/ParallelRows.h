#pragma once

#include <functional>

namespace veltrin::video {

// rows(first, last) over [0, n) in blocks of about grain, on `threads`
// workers (0: the current arena's, every core by default); returns once all
// are done. A ThreadSanitizer build runs the blocks on plain threads:
// oneTBB's library is not built for it, and its hand-offs would show as
// races, so that what is checked is the caller's own sharing.
void ParallelRows(int n, int grain, int threads, const std::function<void(int first, int last)>& rows);

}  // namespace veltrin::video

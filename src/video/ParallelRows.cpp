/*
 * Splits a range of rows into blocks and holds the caller until the callback has covered them; the
 * callback may run on several threads at once.
 */
#include "video/ParallelRows.h"

#include <algorithm>
#if defined(__SANITIZE_THREAD__)
#include <atomic>
#include <thread>
#include <vector>
#else
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>
#endif

namespace veltrin::video {

void ParallelRows(int n, int grain, int threads, const std::function<void(int, int)>& rows) {
    if (n <= 0) return;
    grain = std::max(1, grain);
#if defined(__SANITIZE_THREAD__)
    std::atomic<int> next{0};
    auto work = [&] {
        // Each fetch_add claims one block: n = 10 and grain = 4 give 0 to 4, 4 to 8 and 8 to 10,
        // and a claim of 12 ends the loop.
        for (int a; (a = next.fetch_add(grain)) < n;) rows(a, std::min(n, a + grain));
    };
    std::vector<std::thread> helpers;
    for (int t = 1; t < std::max(2, threads); ++t) helpers.emplace_back(work);
    work();
    for (auto& t : helpers) t.join();
#else
    auto all = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, n, static_cast<std::size_t>(grain)),
                          [&](const tbb::blocked_range<int>& r) { rows(r.begin(), r.end()); });
    };
    if (threads > 0) {
        tbb::task_arena arena(threads);
        arena.execute(all);
    } else {
        all();
    }
#endif
}

}  // namespace veltrin::video

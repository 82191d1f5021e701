/*
 * Chooses an iteration limit by drawing small previews of a view and measuring how many of their
 * pixels escape. AutoLimitByPreview redraws the preview through CountView at doubling limits until
 * the escaped share stops growing, then hands the last counts to LimitFromCounts, which turns a
 * high percentile of them into the limit. CountView takes either the deep path or the row kernels,
 * depending on whether the view has a location, and spreads the rows over threads with EachRow. A
 * stop flag reaches down into the single rows, and a stopped preview is discarded whole.
 */
#include "engine/AutoLimit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <thread>

#include "deep/DeepPicture.h"
#include "engine/DeepRender.h"
#include "engine/Location.h"
#include "engine/RowKernels.h"

namespace veltrin {

std::optional<std::int32_t> LimitFromCounts(std::span<const std::int32_t> counts, std::int64_t limitUsed,
                                            std::int32_t floor) {
    // Works on a copy, since nth_element reorders what it searches and the caller's counts must
    // keep their pixel order.
    std::vector<std::int32_t> escaped;
    escaped.reserve(counts.size());
    for (const std::int32_t c : counts)
        if (c < limitUsed) escaped.push_back(c);
    if (escaped.empty()) return std::nullopt;
    // The 99.9th percentile: the least count with 99.9% of the escaped
    // counts at or below it.
    const std::size_t n = escaped.size();
    // With 2500 escaped counts the rank is ceil(2497.5) = 2498, so index 2497. With only 10 it is
    // ceil(9.99) = 10, the greatest count.
    const std::size_t rank = static_cast<std::size_t>(std::ceil(0.999 * static_cast<double>(n)));
    const std::size_t at = std::clamp<std::size_t>(rank, 1, n) - 1;
    std::nth_element(escaped.begin(), escaped.begin() + static_cast<std::ptrdiff_t>(at), escaped.end());
    const std::int64_t p = escaped[at];
    // 64 bits because 3 * p can pass the 32-bit range. For p = 101 this is 304 / 2 = 152, the
    // ceiling of 151.5.
    const std::int64_t limit = (3 * p + 1) / 2;  // ceil(1.5 p)
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(limit, floor, kMaxDeepLimit));
}

namespace {
// Rows 0 .. height - 1 handed out one at a time to a thread per core.
void EachRow(int height, int threads, const std::function<void(int)>& row) {
    // Threads draw row numbers from this shared counter, so no row is given out twice and a thread
    // with cheap rows simply takes more of them.
    std::atomic<int> next{0};
    auto work = [&] {
        for (int r = next++; r < height; r = next++) row(r);
    };
    const int cores = std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
    // The caller is one of the n threads, hence n - 1 helpers. On 8 cores with threads = 0 and 5
    // rows, n is 5: four helpers and the caller.
    const int n = std::clamp(threads > 0 ? std::min(threads, cores) : cores, 1, std::max(height, 1));
    std::vector<std::thread> helpers;
    for (int i = 1; i < n; ++i) helpers.emplace_back(work);
    work();
    for (std::thread& t : helpers) t.join();
}
}  // namespace

// 1920 x 1080 gives 480 x 270. The minimum applies to each side by itself, so a very small picture
// can change its proportions: 40 x 36 becomes 16 x 9.
std::pair<int, int> PreviewSize(int width, int height) { return {std::max(16, width / 4), std::max(9, height / 4)}; }

std::optional<std::vector<std::int32_t>> CountView(const View& given, int width, int height, std::int32_t limit,
                                                   bool exact, const std::atomic<bool>* cancel, int threads) {
    View v = Resolve(given, width, height);
    v.limit = limit;
    std::vector<std::int32_t> counts(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Stands in for a null cancel, so the code below can hold one reference and needs no null
    // test.
    const std::atomic<bool> never{false};
    const std::atomic<bool>& stop = cancel ? *cancel : never;
    if (v.location) {
        DeepJob job = DeepJobOf(v, v.kind, width, height, exact);
        job.limit = limit;
        const std::unique_ptr<const DeepPicture> pic = PrepareDeep(job, stop);
        if (!pic) return std::nullopt;
        // Each row writes its own slice of counts, so the threads need no lock. Once stop is set
        // the remaining rows are still handed out but do nothing, which lets the join finish
        // quickly.
        EachRow(height, threads, [&](int row) {
            if (!stop.load(std::memory_order_relaxed))
                pic->CountRow(row, 0, width, counts.data() + static_cast<std::size_t>(row) * width, nullptr, nullptr,
                              &stop);
        });
    } else {
        EachRow(height, threads, [&](int row) {
            if (stop.load(std::memory_order_relaxed)) return;
            RowParams rp = RowOf(v, width, height, row);
            rp.stop = &stop;  // a preview at a limit of billions stops within a row too
            CountRow(rp, 0, width, counts.data() + static_cast<std::size_t>(row) * width);
        });
    }
    // Stopped rows leave zeros or partial counts, which would pass for early escapes, so nothing
    // is returned.
    if (stop.load()) return std::nullopt;
    return counts;
}

std::optional<AutoLimit> AutoLimitByPreview(const View& v, int width, int height, std::int32_t floor, bool exact,
                                            const std::atomic<bool>* cancel, int threads) {
    const auto [pw, ph] = PreviewSize(width, height);
    const double pixels = static_cast<double>(pw) * ph;
    auto escapedShare = [pixels](const std::vector<std::int32_t>& c, std::int32_t limit) {
        return static_cast<double>(std::count_if(c.begin(), c.end(), [limit](std::int32_t n) { return n < limit; })) /
               pixels;
    };
    // Doubles in 64 bits and saturates at kMaxDeepLimit, which is what ends both loops below.
    auto doubled = [](std::int32_t l) { return static_cast<std::int32_t>(std::min<std::int64_t>(2 * std::int64_t{l}, kMaxDeepLimit)); };
    // At least 1, because doubling 0 would never get anywhere.
    std::int32_t limit = std::max<std::int32_t>(floor, 1);
    auto counts = CountView(v, pw, ph, limit, exact, cancel, threads);
    if (!counts) return std::nullopt;
    double share = escapedShare(*counts, limit);
    // Until 0.1% of the pixels escape...
    while (share < 0.001 && limit < kMaxDeepLimit) {
        limit = doubled(limit);
        counts = CountView(v, pw, ph, limit, exact, cancel, threads);
        if (!counts) return std::nullopt;
        share = escapedShare(*counts, limit);
    }
    // ...then until doubling adds less than 0.1% of the picture.
    while (limit < kMaxDeepLimit) {
        // If the share is 0.40 at 1000, 0.45 at 2000 and 0.4505 at 4000, the last step adds 0.0005
        // and the loop ends with the limit and counts of 4000.
        const std::int32_t next = doubled(limit);
        auto more = CountView(v, pw, ph, next, exact, cancel, threads);
        if (!more) return std::nullopt;
        const double grown = escapedShare(*more, next);
        limit = next;
        counts = std::move(more);
        const bool settled = grown - share < 0.001;
        share = grown;
        if (settled) break;
    }
    // limit and counts must come from the same preview, as a count equal to limit is what marks a
    // pixel that did not escape.
    const auto rule = LimitFromCounts(*counts, limit, floor);
    if (!rule) return AutoLimit{limit, true};
    return AutoLimit{*rule, false};
}

}  // namespace veltrin

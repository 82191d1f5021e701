#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "engine/View.h"

// Automatic iteration limits: a long dive at a fixed limit turns black, so
// the limit follows the picture. The one rule, used by the window and the
// command line:
//   L = max(floor, ceil(1.5 * the 99.9th percentile of the escaped counts)),
// the counts those of the picture zoomed from, or, where there is none, of
// the last of a series of previews (AutoLimitByPreview).
namespace veltrin {

// The floor of `--limit auto` and of the Auto box before anything is typed.
inline constexpr std::int32_t kAutoLimitFloor = 1000;

// The rule over the counts of a picture drawn at limitUsed (a count below it
// escaped). nullopt when no pixel escaped.
std::optional<std::int32_t> LimitFromCounts(std::span<const std::int32_t> counts, std::int64_t limitUsed,
                                            std::int32_t floor);

// The preview's size: a quarter of each side, at least 16 x 9.
std::pair<int, int> PreviewSize(int width, int height);

// The counts of every pixel (rows 0 .. height - 1, columns 0 .. width - 1) of
// view v at width x height and the given limit, the picture's own mapping
// and deep path (exact: no bilinear steps), on `threads` threads (0: one a
// core). nullopt when cancel was set.
std::optional<std::vector<std::int32_t>> CountView(const View& v, int width, int height, std::int32_t limit,
                                                   bool exact, const std::atomic<bool>* cancel, int threads = 0);

struct AutoLimit {
    std::int32_t limit = 0;
    bool noneEscaped = false;  // not one pixel of the preview escaped at limit, the largest
};

// Where there is no picture zoomed from: previews of v at PreviewSize drawn
// at limits doubling from the floor while under 0.1% of their pixels escape,
// then until the escaped share grows by less than 0.1% of the picture, never
// above kMaxDeepLimit; the rule then applies to the last preview. nullopt
// when cancelled.
std::optional<AutoLimit> AutoLimitByPreview(const View& v, int width, int height, std::int32_t floor, bool exact,
                                            const std::atomic<bool>* cancel, int threads = 0);

}  // namespace veltrin

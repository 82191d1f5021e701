// Automatic limits: the rule over a picture's counts, and the previews that
// give the counts where there is no picture to zoom from.
#include "engine/AutoLimit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "engine/Location.h"

namespace veltrin {
namespace {

TEST(AutoLimit, TheRuleTakesOneAndAHalfTimesThe999thPercentileOfTheEscapedCounts) {
    // 2000 escaped counts 1 .. 2000 and as many inside, at a limit of 5000:
    // the 99.9th percentile is the 1998th count.
    std::vector<std::int32_t> counts(4000, 5000);
    std::iota(counts.begin(), counts.begin() + 2000, 1);
    std::reverse(counts.begin(), counts.end());
    const struct {
        std::int32_t floor;
        std::int32_t limit;
    } cases[] = {{1, 2997}, {1000, 2997}, {3000, 3000}};
    for (const auto& c : cases) EXPECT_EQ(LimitFromCounts(counts, 5000, c.floor), c.limit) << c.floor;
    // An odd percentile rounds up; no escaped pixel gives none; the largest
    // limit is never passed.
    EXPECT_EQ(LimitFromCounts(std::vector<std::int32_t>{7, 9}, 10, 1), 14);
    EXPECT_EQ(LimitFromCounts(std::vector<std::int32_t>{10, 10}, 10, 1), std::nullopt);
    EXPECT_EQ(LimitFromCounts(std::vector<std::int32_t>{2000000000}, kMaxDeepLimit, 1), kMaxDeepLimit);
}

TEST(AutoLimit, PreviewsAreAQuarterOfEachSideAndAtLeast16By9) {
    EXPECT_EQ(PreviewSize(640, 360), (std::pair{160, 90}));
    EXPECT_EQ(PreviewSize(64, 64), (std::pair{16, 16}));
    EXPECT_EQ(PreviewSize(20, 10), (std::pair{16, 9}));
}

// The limit found leaves the picture's inside as ten times that limit would,
// to 1% of the picture: shallow near the boundary and deep; a view wholly
// inside gives the largest limit and says so.
TEST(AutoLimit, PreviewsFindALimitTheInsideNoLongerShrinksBeyond) {
    const struct {
        Location l;
        std::int32_t floor;
    } cases[] = {
        {{"-0.7436438870371587", "0.1318259042053", "2e-5", 1, {}, {}}, 16},
        {{"-1.99996619445037030418434688506350579675531241540724851511761922944801584242342",
          "0.000000000000000000000000000000000300138243679093832407249730397759249873468311", "1e-60", 1, {}, {}},
         100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l.radius);
        View v;
        v.location = c.l;
        v = Resolve(v, 160, 90);
        const auto found = AutoLimitByPreview(v, 160, 90, c.floor, false, nullptr);
        ASSERT_TRUE(found);
        EXPECT_FALSE(found->noneEscaped);
        EXPECT_GE(found->limit, c.floor);
        auto inside = [&](std::int64_t limit) {
            const auto counts = CountView(v, 160, 90, static_cast<std::int32_t>(limit), false, nullptr);
            return std::count_if(counts->begin(), counts->end(), [&](std::int32_t n) { return n >= limit; });
        };
        const auto at = inside(found->limit), beyond = inside(10LL * found->limit);
        EXPECT_LT(at, 160 * 90);  // escaped pixels
        EXPECT_LE(at, beyond + 160 * 90 / 100);
    }
    View cardioid;
    cardioid.location = Location{"-0.1", "0.1", "1e-3", 1, {}, {}};
    cardioid = Resolve(cardioid, 48, 27);
    const auto none = AutoLimitByPreview(cardioid, 48, 27, 1 << 30, false, nullptr);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->noneEscaped);
    EXPECT_EQ(none->limit, kMaxDeepLimit);
    // Cancelled: no limit.
    const std::atomic<bool> cancel{true};
    EXPECT_FALSE(AutoLimitByPreview(cardioid, 48, 27, 16, false, &cancel));
}

}  // namespace
}  // namespace veltrin

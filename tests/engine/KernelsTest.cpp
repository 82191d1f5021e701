#include <gtest/gtest.h>

#include <cmath>

#include "engine/Kernels.h"

namespace veltrin {
namespace {

struct MandelCase {
    double px, py;
    std::int16_t limit, expected;
};

TEST(MandelbrotCount, KnownCounts) {
    const MandelCase cases[] = {
        {0, 0, 64, 64},     // the origin never escapes
        {2, 0, 64, 4},      // 2, 6, 38, 1446
        {1, 0, 64, 5},      // 1, 2, 5, 26, 677
        {-2, 0, 2048, 2048},
        {0.3, 0.5, 0, 0},   // a limit of 0 never iterates
        {5, 5, -3, 0},      // nor does a negative one
        {400, 0, 64, 1},
        {-1, 0, 2048, 2048},  // period-2 cycle
    };
    for (const auto& c : cases) {
        EXPECT_EQ(MandelbrotCount(c.px, c.py, c.limit), c.expected) << c.px << "," << c.py << " L=" << c.limit;
    }
}

struct JuliaCase {
    double cx, cy, px, py;
    std::int16_t limit, expected;
};

TEST(JuliaCount, KnownCounts) {
    const JuliaCase cases[] = {
        {0, 0, 2, 0, 64, 5},   // |x|+|y| lets 65536 pass; squared magnitude would stop at 4
        {0, 0, 1, 0, 64, 64},
        {0, 0, 0, 0, 64, 64},
        {0, 0, 200000, 0, 64, 0},  // starts outside the bound
        {1, 1, 0, 0, 0, 0},
        {1, 1, 0, 0, -1, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JuliaCount(c.cx, c.cy, c.px, c.py, c.limit), c.expected)
            << c.cx << "," << c.cy << " at " << c.px << "," << c.py;
    }
}

TEST(Kernels, NonFiniteInputsTerminate) {
    EXPECT_EQ(MandelbrotCount(NAN, 0, 64), 1);  // NaN fails the bound test after one pass
    EXPECT_EQ(JuliaCount(0, 0, NAN, 0, 64), 0);
    EXPECT_EQ(MandelbrotCount(INFINITY, 0, 64), 1);
}

}  // namespace
}  // namespace veltrin

#include <gtest/gtest.h>
#include <hwy/highway.h>
#include <hwy/targets.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "engine/Kernels.h"
#include "engine/RowKernels.h"
#include "EachTarget.h"

namespace veltrin {
namespace {

struct View {
    const char* name;
    bool julia;
    double xMin, xMax, yMin, yMax;
    double cx = 0, cy = 0;
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const View kViews[] = {
    {"mandelbrot default", false, -1.5, 0.5, -1.0, 1.0},
    {"seahorse valley", false, -0.7530, -0.7370, 0.0960, 0.1080},
    {"boundary zoom", false, -0.74364, -0.74362, 0.13181, 0.13183},
    {"cardioid cusp", false, 0.2499, 0.2501, -0.0001, 0.0001},
    {"julia inside-ish", true, -1.5 + 0.74543, 1.5 + 0.74543, -1.5 - 0.11301, 1.5 - 0.11301, -0.74543, 0.11301},
    {"julia (0.4, 0.3)", true, -2.0, 2.0, -1.5, 1.5, 0.4, 0.3},
    {"julia (-2, 0)", true, -2.5, 2.5, -1.0, 1.0, -2.0, 0.0},
    {"julia (0.285, 0.01)", true, -1.5, 1.5, -1.2, 1.2, 0.285, 0.01},
    {"julia dendrite zoom", true, 0.0, 0.01, 0.99, 1.0, 0.0, 1.0},
    {"nan view", false, kNaN, 0.5, -1.0, kNaN},
    {"inf view", false, -kInf, kInf, -1.0, kInf},
    {"julia nan constant", true, -1.5, 1.5, -1.0, 1.0, kNaN, 0.2},
    {"julia inf view", true, -kInf, 1.5, kInf, -kInf, -0.5, 0.5},
    {"huge view", false, -1e300, 1e300, -1e300, 1e300},
};

// Every Highway target that this build has and this CPU runs.
class EachTarget : public ::testing::Test {};
using test::ForEachTarget;

std::int16_t Oracle(const View& v, double px, double py, std::int16_t limit) {
    return v.julia ? JuliaCount(v.cx, v.cy, px, py, limit) : MandelbrotCount(px, py, limit);
}
std::int32_t Oracle(const View& v, double px, double py, std::int32_t limit) {
    return v.julia ? JuliaCount32(v.cx, v.cy, px, py, limit) : MandelbrotCount32(px, py, limit);
}
std::int16_t OrbitOracle(const View& v, double px, double py, std::int16_t limit, double& m) {
    return v.julia ? JuliaOrbit(v.cx, v.cy, px, py, limit, m) : MandelbrotOrbit(px, py, limit, m);
}
std::int32_t OrbitOracle(const View& v, double px, double py, std::int32_t limit, double& m) {
    return v.julia ? JuliaOrbit32(v.cx, v.cy, px, py, limit, m) : MandelbrotOrbit32(px, py, limit, m);
}

// Row `row` of a w x h picture of the view, mapped as the render loop maps it.
RowParams RowOf(const View& v, int w, int h, int row, std::int32_t limit) {
    RowParams p;
    p.julia = v.julia;
    p.xMin = v.xMin;
    p.xMax = v.xMax;
    p.planeY = v.yMin + row * (v.yMax - v.yMin) / (h - 1);
    p.resWidth = w;
    p.limit = limit;
    p.cx = v.cx;
    p.cy = v.cy;
    return p;
}

// Compares a whole w x h picture, row by row, mapped as the render loop maps
// it, in counts of 16 or 32 bits against the scalar loop of the same width.
// Gives the greatest count of an escaped pixel.
template <typename Count = std::int16_t>
Count ExpectPictureMatches(const View& v, int w, int h, Count limit) {
    std::vector<Count> counts(static_cast<std::size_t>(w) + 1);
    int mismatches = 0;
    Count most = 0;
    for (int row = 1; row <= h - 1; ++row) {
        const RowParams p = RowOf(v, w, h, row, limit);
        CountRow(p, 1, w, counts.data());
        for (int col = 1; col <= w - 1; ++col) {
            const double px = v.xMin + col * (v.xMax - v.xMin) / (w - 1);
            const Count want = Oracle(v, px, p.planeY, limit);
            if (want < limit && want > most) most = want;
            if (counts[static_cast<std::size_t>(col - 1)] != want && ++mismatches <= 5) {
                ADD_FAILURE() << v.name << " " << w << "x" << h << " limit " << limit << " pixel (" << col << ", "
                              << row << "): got " << counts[static_cast<std::size_t>(col - 1)] << ", want " << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << v.name << " " << w << "x" << h << " limit " << limit;
    return most;
}

TEST_F(EachTarget, WholePicturesMatchTheScalarKernels) {
    ForEachTarget([] {
        for (const View& v : kViews) {
            for (int limit : {1, 2, 64, 256, 2048}) ExpectPictureMatches(v, 41, 31, static_cast<std::int16_t>(limit));
        }
    });
}

// The magnitudes of escaped pixels equal the scalar orbits' bit for bit
// (NaN for NaN), and asking for them changes no count.
template <typename Count = std::int16_t>
void ExpectMagnitudesMatch(const View& v, int w, int h, Count limit) {
    std::vector<Count> counts(static_cast<std::size_t>(w) + 1);
    std::vector<double> magnitudes(static_cast<std::size_t>(w) + 1);
    int mismatches = 0;
    for (int row = 1; row <= h - 1; ++row) {
        const RowParams p = RowOf(v, w, h, row, limit);
        CountRow(p, 1, w, counts.data(), magnitudes.data());
        for (int col = 1; col <= w - 1; ++col) {
            const double px = v.xMin + col * (v.xMax - v.xMin) / (w - 1);
            double want = 0;
            const Count n = OrbitOracle(v, px, p.planeY, limit, want);
            const std::size_t i = static_cast<std::size_t>(col - 1);
            const bool same = counts[i] == n && (n >= limit || (std::isnan(want) ? std::isnan(magnitudes[i])
                                                                                   : magnitudes[i] == want));
            if (!same && ++mismatches <= 5) {
                ADD_FAILURE() << v.name << " " << w << "x" << h << " limit " << limit << " pixel (" << col << ", "
                              << row << "): got " << counts[i] << " / " << magnitudes[i] << ", want " << n << " / "
                              << want;
            }
        }
    }
    EXPECT_EQ(mismatches, 0) << v.name << " " << w << "x" << h << " limit " << limit;
}

TEST_F(EachTarget, MagnitudesMatchTheScalarOrbits) {
    ForEachTarget([] {
        for (const View& v : kViews) {
            for (int limit : {1, 2, 31, 33, 256, 2048}) ExpectMagnitudesMatch(v, 41, 31, static_cast<std::int16_t>(limit));
        }
        for (const View& v : {kViews[1], kViews[7]}) {
            for (int w = 1; w <= 17; ++w) ExpectMagnitudesMatch(v, w, 5, 2048);
        }
        // Rows longer than one segment of pending orbits.
        ExpectMagnitudesMatch(kViews[2], 2500, 3, 2048);
    });
}

// 32-bit counts: the same counts as the 16-bit kernels wherever those can
// count, and the scalar loop widened to 32 bits above that, on views with
// long escapes (the cusp, the neck) and many inside points.
TEST_F(EachTarget, WideCountsMatchTheWidenedScalarLoop) {
    ForEachTarget([] {
        for (const View& v : {kViews[0], kViews[4], kViews[9]}) {
            for (int limit : {1, 33, 2048, 32767}) ExpectPictureMatches<std::int32_t>(v, 23, 11, limit);
        }
        const View cusp{"cusp", false, 0.25, 0.25000001, -1e-5, 1e-5};
        const View neck{"neck", false, -0.750001, -0.749999, 3e-5, 1e-4};
        const View julia{"julia near 1/4", true, -0.01, 0.01, -0.01, 0.01, 0.250000002, 0.0};
        for (const View& v : {cusp, neck, julia}) {
            for (int limit : {32768, 100000}) {
                // Escapes past what 16 bits hold, so the wide counts are tested.
                const std::int32_t most = ExpectPictureMatches<std::int32_t>(v, 9, 5, limit);
                if (limit == 100000) {
                    EXPECT_GT(most, 32767) << v.name;
                }
                ExpectMagnitudesMatch<std::int32_t>(v, 9, 5, limit);
            }
        }
        // Rows longer than one segment of pending orbits.
        ExpectMagnitudesMatch<std::int32_t>(kViews[2], 2500, 3, 40000);
    });
}

TEST_F(EachTarget, NarrowRowsAroundTheVectorWidth) {
    ForEachTarget([] {
        for (const View& v : {kViews[0], kViews[1], kViews[4], kViews[7]}) {
            for (int w = 1; w <= 17; ++w) {
                for (int limit : {1, 64, 2048}) ExpectPictureMatches(v, w, 9, static_cast<std::int16_t>(limit));
            }
        }
    });
}

TEST_F(EachTarget, NoLimitGivesZeroCounts) {
    ForEachTarget([] {
        for (bool julia : {false, true}) {
            for (int limit : {0, -1, -32768}) {
                RowParams p;
                p.julia = julia;
                p.xMin = -1.5;
                p.xMax = 0.5;
                p.resWidth = 12;
                p.limit = static_cast<std::int16_t>(limit);
                std::vector<std::int16_t> counts(11, 77);
                CountRow(p, 1, 12, counts.data());
                for (std::int16_t c : counts) EXPECT_EQ(c, 0) << limit;
            }
        }
    });
}

// The stop flag. The hook counts the looks, keeps the longest stretch of
// iterations between two, and sets the flag at look number stopAt.
namespace stop {
std::atomic<int> looks{0}, stopAt{0};
std::atomic<std::int64_t> longest{0};
std::atomic<bool> flag{false};
void Look(std::int64_t since) {
    const int k = ++looks;
    std::int64_t was = longest.load();
    while (since > was && !longest.compare_exchange_weak(was, since)) {
    }
    if (k == stopAt.load()) flag = true;
}
void Reset(int at) {
    looks = 0;
    stopAt = at;
    longest = 0;
    flag = false;
}
struct Hooked {
    Hooked() { SetStopLookHook(&Look); }
    ~Hooked() { SetStopLookHook(nullptr); }
};
}  // namespace stop

// A row of orbits that neither escape nor settle for about 10^8 iterations
// (c = 1/4, z creeping up to 1/2; as a Julia set, z0 = 0 there) at the
// greatest limit: a stop set at the third look ends it at that look, and no
// orbit ran more than 2^16 iterations without looking.
TEST_F(EachTarget, AStopEndsARowAtTheNextLookWhateverTheLimit) {
    const stop::Hooked hooked;
    ForEachTarget([] {
        for (bool julia : {false, true}) {
            for (int w : {3, 1100}) {  // part of a vector; several, and more than a segment
                RowParams p;
                p.julia = julia;
                p.xMin = p.xMax = julia ? -0.25 : 0.25;
                p.cx = 0.25;
                p.resWidth = w;
                p.limit = std::numeric_limits<std::int32_t>::max();
                p.stop = &stop::flag;
                stop::Reset(3);
                std::vector<std::int32_t> counts(static_cast<std::size_t>(w));
                CountRow(p, 1, w, counts.data());
                EXPECT_EQ(stop::looks, 3) << "julia " << julia << " width " << w;
                EXPECT_GT(stop::longest, 0);
                EXPECT_LE(stop::longest, kStopLookIterations);
            }
        }
    });
}

// Looks at a flag that is never set change no count: orbits just right of
// the cusp, and every orbit of the Julia set just past it, escape after
// 10^5 iterations and more, past several looks.
TEST_F(EachTarget, LooksAtTheStopFlagChangeNoCount) {
    const stop::Hooked hooked;
    ForEachTarget([] {
        const View cusp{"cusp", false, 0.25 + 1e-10, 0.25 + 1.7e-9, 0, 0};
        const View julia{"julia past the cusp", true, -0.26, -0.24, 0, 0, 0.25 + 4e-10, 0.0};
        for (const View& v : {cusp, julia}) {
            stop::Reset(0);
            const std::int32_t most = ExpectPictureMatches<std::int32_t>(v, 5, 2, 200000);
            EXPECT_GT(most, 2 * kStopLookIterations) << v.name;
            EXPECT_GE(stop::looks, 3) << v.name;  // the row's first, and two in the middle of its orbits
        }
    });
}

// Part of a row writes exactly its columns and nothing past them.
TEST_F(EachTarget, PartOfARowFillsOnlyItsColumns) {
    ForEachTarget([] {
        RowParams p;
        p.xMin = -1.5;
        p.xMax = 0.5;
        p.planeY = 0.1;
        p.resWidth = 100;
        p.limit = 256;
        std::vector<std::int16_t> counts(12, -7);
        CountRow(p, 40, 50, counts.data());
        for (int i = 0; i < 10; ++i) {
            const double px = p.xMin + (40 + i) * (p.xMax - p.xMin) / (p.resWidth - 1);
            EXPECT_EQ(counts[static_cast<std::size_t>(i)], MandelbrotCount(px, p.planeY, 256)) << i;
        }
        EXPECT_EQ(counts[10], -7);
        EXPECT_EQ(counts[11], -7);
    });
}

// Cycle detection may only end orbits that never escape. Rows of points
// that escape late (just outside the cardioid cusp and the period-2 bulb,
// up to thousands of passes) must keep their exact counts, next to inside
// points that settle on exact cycles early.
TEST_F(EachTarget, CycleDetectionNeverChangesACount) {
    ForEachTarget([] {
        const std::int16_t limit = 32767;
        struct Line {
            bool julia;
            double y, x0, x1, cx, cy;
        };
        const Line lines[] = {
            {false, 0.0, 0.2499, 0.2510, 0, 0},           // the cusp at 1/4: very late escapes
            {false, 0.0, -0.7501, -0.7490, 0, 0},         // the neck between cardioid and bulb
            {false, 1e-9, -1.4013, -1.4009, 0, 0},        // near the Feigenbaum point
            {false, 0.6498, 0.3755, 0.3765, 0, 0},        // upper boundary
            {true, 0.0, -0.02, 0.02, 0.2501, 0.0},        // Julia just past c = 1/4
            {true, 0.01, -0.3, 0.3, -0.74543, 0.11301},   // inside-ish Julia
        };
        for (const Line& l : lines) {
            for (int w : {5, 33, 129}) {
                RowParams p;
                p.julia = l.julia;
                p.xMin = l.x0;
                p.xMax = l.x1;
                p.planeY = l.y;
                p.resWidth = w;
                p.limit = limit;
                p.cx = l.cx;
                p.cy = l.cy;
                std::vector<std::int16_t> counts(static_cast<std::size_t>(w));
                CountRow(p, 1, w, counts.data());
                for (int col = 1; col < w; ++col) {
                    const double px = p.xMin + col * (p.xMax - p.xMin) / (w - 1);
                    const std::int16_t want = l.julia ? JuliaCount(l.cx, l.cy, px, l.y, limit)
                                                      : MandelbrotCount(px, l.y, limit);
                    ASSERT_EQ(counts[static_cast<std::size_t>(col - 1)], want) << "x " << px << " y " << l.y;
                }
            }
        }
    });
}

}  // namespace
}  // namespace veltrin

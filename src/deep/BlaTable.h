#pragma once

// The bilinear steps of a reference: z_{m+l} = A z_m + B dc wherever |z_m|
// is below the step's radius, for every offset up to a largest |dc|.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "deep/FloatExp.h"
#include "deep/Reference.h"

namespace veltrin::deep {

// One step, in one cache line: A = (ax + i ay) 2^ae, B = (bx + i by) 2^be,
// the radius rm 2^re (rm in [1, 2), 0: nothing is inside) and the same as a
// double rd (0 below the normal range), and the iterations it takes.
struct alignas(64) BlaStep {
    double ax = 0, ay = 0, bx = 0, by = 0;
    double rm = 0, rd = 0;
    std::int32_t ae = 0, be = 0, re = 0;
    std::uint32_t l = 0;

    CE A() const { return ax == 0 && ay == 0 ? CE{} : CE{ax, ay, ae}; }
    CE B() const { return bx == 0 && by == 0 ? CE{} : CE{bx, by, be}; }
    Radius R() const { return rm == 0 ? Radius{} : Radius{rm, re, rd}; }
    // Whether A and B are finite as doubles (their larger part is in [1, 2)):
    // a step beyond them is taken with the extended exponent only.
    bool FitsDoubles() const { return ae < 1024 && be < 1024; }
};

// The steps of one orbit. levels[i] holds the steps of 2^(lowest + i)
// iterations from Z_m, m = first + j 2^(lowest + i) (the last one of a level
// may take fewer), each the merge of two of the level below; a single
// iteration is never a table step (it costs what the exact iteration does).
struct BlaLevels {
    std::int64_t first = 0;
    int lowest = 1;
    std::vector<std::vector<BlaStep>> levels;

    int Top() const { return lowest + static_cast<int>(levels.size()) - 1; }
};

class BlaTable {
public:
    const BlaLevels& Critical() const { return crit_; }
    const BlaLevels& Centre() const { return centre_; }
    // The largest log2 |dc| it was built for: an offset above it is counted
    // without steps.
    double Log2DcMax() const { return log2DcMax_; }
    std::int64_t Entries() const;
    std::int64_t Bytes() const { return Entries() * static_cast<std::int64_t>(sizeof(BlaStep)); }
    double Seconds() const { return seconds_; }

private:
    friend std::shared_ptr<const BlaTable> BuildBlaTable(const Reference&, double, const std::atomic<bool>&,
                                                         std::int64_t);
    BlaLevels crit_, centre_;
    double log2DcMax_ = 0;
    double seconds_ = 0;
};

// Builds the table of a reference for offsets up to 2^log2DcMax, in parallel;
// nullptr when cancelled. It holds at most maxBytes, counting what it holds
// while it is built (by default what the reference leaves of its picture's
// memory, and nothing for a reference that ended at its share): where all
// the levels do not fit, the lowest ones are left out, so an orbit of any
// length gets its long steps.
std::shared_ptr<const BlaTable> BuildBlaTable(const Reference& ref, double log2DcMax,
                                              const std::atomic<bool>& cancel, std::int64_t maxBytes = -1);

}  // namespace veltrin::deep

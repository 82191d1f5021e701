#pragma once

// The bilinear steps of a reference: z_{m+l} = A z_m + B dc wherever |z_m|
// is below the step's radius, for every offset up to a largest |dc|.

#include <atomic>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "deep/FloatExp.h"
#include "deep/Reference.h"

namespace veltrin::deep {

struct Bla {
    CE a, b;
    double ax = 0, ay = 0, bx = 0, by = 0;  // the same as doubles
    Radius r;
    double lr = -std::numeric_limits<double>::infinity();  // log2 of the radius
    std::int64_t l = 0;                                      // iterations it takes
};

// The steps of one orbit: level 0 is one step from each Z_m (m >= first),
// level k + 1 merges pairs of level k.
struct BlaLevels {
    std::int64_t first = 0;
    std::vector<std::vector<Bla>> levels;
};

class BlaTable {
public:
    const BlaLevels& Critical() const { return crit_; }
    const BlaLevels& Centre() const { return centre_; }
    // The largest log2 |dc| it was built for: an offset above it is counted
    // without steps.
    double Log2DcMax() const { return log2DcMax_; }
    std::int64_t Entries() const;
    double Seconds() const { return seconds_; }

private:
    friend std::shared_ptr<const BlaTable> BuildBlaTable(const Reference&, double, const std::atomic<bool>&);
    BlaLevels crit_, centre_;
    double log2DcMax_ = 0;
    double seconds_ = 0;
};

// Builds the table of a reference for offsets up to 2^log2DcMax, in parallel;
// nullptr when cancelled. Orbits longer than the table's size cap get no steps.
std::shared_ptr<const BlaTable> BuildBlaTable(const Reference& ref, double log2DcMax,
                                              const std::atomic<bool>& cancel);

}  // namespace veltrin::deep

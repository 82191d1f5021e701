#pragma once

#include <atomic>
#include <cstdint>

namespace veltrin::deep {

// The reference orbits as the SIMD loop reads them: the orbit pixels rebase
// onto (Z_0 = 0) at [0 .. critLen], and for a Julia view its centre's orbit
// at [centreBase .. centreBase + centreLen], as doubles.
struct LaneOrbits {
    const double* x = nullptr;
    const double* y = nullptr;
    std::int64_t critLen = 0;
    std::int64_t centreBase = 0, centreLen = 0;
    bool julia = false;
    std::int64_t limit = 0;
};

// The counts of `count` pixels whose offsets from the centre are (dcx[i],
// dcy[i]), by perturbation with rebasing in doubles, every iteration taken
// (no table), with the same operations in the same order on every SIMD
// target. With magnitudes, x^2 + y^2 of each escaped orbit's final z. Adds
// the iterations taken to *steps. Returns early, the counts unspecified, when
// cancel is set (looked at every 65536 passes).
void CountExactRow(const LaneOrbits& o, const double* dcx, const double* dcy, int count, std::int32_t* counts,
                   double* magnitudes, std::int64_t* steps, const std::atomic<bool>* cancel);

}  // namespace veltrin::deep

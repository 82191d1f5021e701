#pragma once

#include <array>
#include <cstdint>

#include "engine/Coloring.h"

namespace veltrin {

// Counts of non-negative numbers by their base-2 logarithm, 64 bins an
// octave from 2^-128 to 2^128, with one bin for 0 and everything below and
// one for everything above. Integer counts, so the same numbers give the
// same answer whatever order or thread added them.
class Log2Histogram {
public:
    static constexpr int kPerOctave = 64;
    static constexpr int kLowOctave = -128, kHighOctave = 128;
    static constexpr int kBins = (kHighOctave - kLowOctave) * kPerOctave + 2;

    void Add(double v);  // NaN is skipped
    void Merge(const Log2Histogram& o);
    long long Count() const { return count_; }
    // The value at quantile q (0 .. 1) of what was added, to 1/64 of an
    // octave: the geometric middle of its bin (0 for the bottom bin). 0
    // when nothing was added.
    double Quantile(double q) const;

private:
    std::array<long long, kBins> bins_{};
    long long count_ = 0;
};

// t0, the transfer's value of mu before the density, of each pixel of a row;
// NaN for the pixels inside (n not below the limit).
void TransferRow(Transfer t, const std::int16_t* counts, const double* magnitudes, int n, std::int32_t limit,
                 double* t0);
void TransferRow(Transfer t, const std::int32_t* counts, const double* magnitudes, int n, std::int32_t limit,
                 double* t0);

// Adds |t0[i + 1] - t0[i]| for the horizontally adjacent escaped pixels of
// a row and, when `above` is the row above it, |t0[i] - above[i]| for the
// vertical ones.
void AddAdjacentSteps(Log2Histogram& h, const double* t0, const double* above, int n);

// Auto density: 1 / the median step, clamped to kMinDensity .. kMaxDensity;
// the default density when no two escaped pixels are adjacent.
double AutoDensity(const Log2Histogram& steps);

// Auto depth from min(DE, 1) of the escaped pixels: minus the log2 of its
// 5th percentile, clamped to kMinDepth .. kMaxDepth (kMinDepth with none).
double AutoDepth(const Log2Histogram& distances);

}  // namespace veltrin

/*
 * Derives the density and depth of smooth colouring from the picture's own statistics. TransferRow
 * turns counts and magnitudes into transfer values with NaN for inside pixels, AddAdjacentSteps
 * puts the differences between neighbours into a Log2Histogram, and AutoDensity inverts their
 * median. AutoDepth reads a low quantile of a histogram of distances in the same way. Histograms
 * filled separately can be merged before a quantile is taken.
 */
#include "engine/AutoStyle.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrin {

// Zero and negative values go to bin 0, infinity to the top bin. For v = 1 the logarithm is 0, so
// the bin is 1 + 128 * 64 = 8193.
void Log2Histogram::Add(double v) {
    if (std::isnan(v)) return;
    int bin = 0;
    if (v > 0) {
        const double l = std::log2(v);
        if (l >= kHighOctave) bin = kBins - 1;
        else if (l >= kLowOctave) bin = 1 + static_cast<int>(std::floor((l - kLowOctave) * kPerOctave));
        bin = std::clamp(bin, 0, kBins - 1);
    }
    ++bins_[static_cast<std::size_t>(bin)];
    ++count_;
}

void Log2Histogram::Merge(const Log2Histogram& o) {
    for (std::size_t i = 0; i < bins_.size(); ++i) bins_[i] += o.bins_[i];
    count_ += o.count_;
}

double Log2Histogram::Quantile(double q) const {
    if (count_ == 0) return 0;
    // The element of rank floor(q (count - 1)), counted from 0.
    const long long rank = static_cast<long long>(std::floor(std::clamp(q, 0.0, 1.0) * static_cast<double>(count_ - 1)));
    // Walks the bins until more than rank elements are passed. With 10 values and q = 0.5 the rank
    // is 4, the fifth smallest.
    long long seen = 0;
    for (int b = 0; b < kBins; ++b) {
        seen += bins_[static_cast<std::size_t>(b)];
        if (seen > rank) {
            if (b == 0) return 0;
            if (b == kBins - 1) return std::exp2(kHighOctave);
            return std::exp2(kLowOctave + (b - 1 + 0.5) / kPerOctave);
        }
    }
    return 0;
}

namespace {
template <typename Count>
void TransferRowOf(Transfer t, const Count* counts, const double* magnitudes, int n, std::int32_t limit, double* t0) {
    for (int i = 0; i < n; ++i) {
        t0[i] = counts[i] < limit ? TransferValue(t, SmoothValue(counts[i], magnitudes[i]))
                                  : std::numeric_limits<double>::quiet_NaN();
    }
}
}  // namespace

void TransferRow(Transfer t, const std::int16_t* counts, const double* magnitudes, int n, std::int32_t limit,
                 double* t0) {
    TransferRowOf(t, counts, magnitudes, n, limit, t0);
}

void TransferRow(Transfer t, const std::int32_t* counts, const double* magnitudes, int n, std::int32_t limit,
                 double* t0) {
    TransferRowOf(t, counts, magnitudes, n, limit, t0);
}

void AddAdjacentSteps(Log2Histogram& h, const double* t0, const double* above, int n) {
    // A NaN on either side (a pixel inside) makes a NaN step, which Add skips.
    for (int i = 0; i + 1 < n; ++i) h.Add(std::fabs(t0[i + 1] - t0[i]));
    // The first row has no row above it and passes null.
    if (above)
        for (int i = 0; i < n; ++i) h.Add(std::fabs(t0[i] - above[i]));
}

double AutoDensity(const Log2Histogram& steps) {
    if (steps.Count() == 0) return kDefaultDensity;
    const double median = steps.Quantile(0.5);
    // A median in the bottom bin reads as 0 and cannot be inverted, so it takes the greatest
    // density. Otherwise a median near 0.05 gives about 20.
    if (!(median > 0)) return kMaxDensity;
    return std::clamp(1 / median, kMinDensity, kMaxDensity);
}

double AutoDepth(const Log2Histogram& distances) {
    if (distances.Count() == 0) return kMinDepth;
    const double low = distances.Quantile(0.05);
    if (!(low > 0)) return kMaxDepth;
    // Distances above 1 count as 1, whose logarithm is 0 and clamps to kMinDepth. A low quantile
    // near 1/256 gives a depth of about 8.
    return std::clamp(-std::log2(std::min(low, 1.0)), kMinDepth, kMaxDepth);
}

}  // namespace veltrin

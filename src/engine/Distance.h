#pragma once

#include <atomic>
#include <cstdint>

#include "deep/DeepPicture.h"

#include "engine/Coloring.h"
#include "engine/RowKernels.h"

namespace veltrin {

// The distance estimate of an escaped orbit, |z| ln |z| / |d|, from
// magnitude = |z|^2 and the derivative d = (dx, dy) divided by `scale`
// (the pixel spacing, so that the estimate is in pixels; 1 when d already
// carries it). +infinity where d is 0, NaN where it is NaN.
double DistanceEstimate(double magnitude, double dx, double dy, double scale);

// The counts, magnitudes and distance estimates (in units of `spacing`) of
// columns colBegin .. colEnd - 1 of a row of doubles, mapped as CountRow maps
// them, by the scalar loops with the derivative: the counts and magnitudes
// are CountRow's. Distances of pixels at the limit are NaN.
void DistanceRow(const RowParams& p, int colBegin, int colEnd, double spacing, std::int32_t* counts,
                 double* magnitudes, double* distances);

// The same for columns colBegin .. colEnd - 1 of a row of a deep picture,
// from its derivative channel (which carries the pixel spacing).
void DeepDistanceRow(const DeepPicture& pic, int row, int colBegin, int colEnd, std::int32_t* counts,
                     double* magnitudes, double* distances, const std::atomic<bool>* cancel);

// The distance shading's brightness: clamp(1 + log2(min(de, 1)) / depth, 0, 1)
// (1 where de is NaN).
double DistanceShade(double de, double depth);

// A pixel in distance mode: black inside (t0 NaN); outside, in linear light,
// b ((1 - shade) white + shade ramp(t)), t the Smooth Colors value of t0
// under the style's density, written back in sRGB.
std::uint32_t DistanceColor(const RampPalette& ramp, double t0, double de, const SmoothStyle& style);

// DistanceColor of a row from counts, magnitudes and distances.
void DistanceColorRow(const RampPalette& ramp, const std::int32_t* counts, const double* magnitudes,
                      const double* distances, int n, std::int32_t limit, const SmoothStyle& style,
                      std::uint32_t* out);

// The same from the deep engine's smooth channel (mu - n) instead of the
// magnitudes.
void DistanceChannelsRow(const RampPalette& ramp, const std::int32_t* counts, const double* smooth,
                         const double* distances, int n, std::int32_t limit, const SmoothStyle& style,
                         std::uint32_t* out);

}  // namespace veltrin

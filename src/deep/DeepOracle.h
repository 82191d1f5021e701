#pragma once

#include <cstdint>
#include <vector>

#include "deep/DeepPicture.h"

namespace veltrin::deep {

// The kernels' loop run on a deep pixel's point in arbitrary precision, with
// no perturbation: the reference the deep engine is checked against. The
// point is the centre read at P + extraBits bits plus the pixel's offset,
// moved by (nudgeX, nudgeY) pixels; every operation rounds to that precision.
std::int32_t OracleCount(const DeepJob& job, int col, int row, int extraBits = 0, double nudgeX = 0,
                         double nudgeY = 0);

// The counts of the crop of w x h pixels from (col0, row0), row by row, on
// `threads` threads.
std::vector<std::int32_t> OracleCrop(const DeepJob& job, int col0, int row0, int w, int h, int threads);

// Whether the loop itself is unsure of a pixel: its count changes at 32 more
// bits, or when its point moves by a millionth of a pixel along an axis.
bool IllConditioned(const DeepJob& job, int col, int row, std::int32_t count);

}  // namespace veltrin::deep

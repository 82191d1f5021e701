#pragma once

#include <cstdint>
#include <vector>

#include "deep/DeepPicture.h"
#include "deep/Point.h"
#include "deep/Reference.h"

namespace veltrin::deep {

// The kernels' loop run in arbitrary precision on a point near a centre,
// with no perturbation: the reference the deep engine is checked against.
// The point is the centre read at `bits` bits plus the point's offset, moved
// by (nudgeX, nudgeY) times its own scale h; every operation rounds to
// `bits`. The request gives the kind, centre, constant and limit.
std::int32_t OraclePointCount(const ReferenceSpec& req, const Point& p, std::int64_t bits, double nudgeX = 0,
                              double nudgeY = 0);

// The same for a pixel of a job, at the job's precision P plus extraBits.
std::int32_t OracleCount(const DeepJob& job, int col, int row, int extraBits = 0, double nudgeX = 0,
                         double nudgeY = 0);

// The point of a pixel of a job, as the deep picture maps it.
Point PixelPoint(const DeepJob& job, int col, int row);

// The counts of the crop of w x h pixels from (col0, row0), row by row, on
// `threads` threads, at P + extraBits.
std::vector<std::int32_t> OracleCrop(const DeepJob& job, int col0, int row0, int w, int h, int threads,
                                     int extraBits = 0);

// Whether the loop itself is unsure of a pixel: its count changes at 32 more
// bits, or when its point moves by a millionth of a pixel along an axis.
bool IllConditioned(const DeepJob& job, int col, int row, std::int32_t count);

// The same for any point counted at `bits`: its count changes at `moreBits`,
// or under a move of h 1e-6 along an axis (at `bits`).
bool IllConditioned(const ReferenceSpec& req, const Point& p, std::int64_t bits, std::int64_t moreBits,
                    std::int32_t count);

}  // namespace veltrin::deep

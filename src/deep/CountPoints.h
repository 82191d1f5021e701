#pragma once

// Counts at any points near a reference's centre.

#include <atomic>
#include <cstdint>
#include <span>

#include "deep/BlaTable.h"
#include "deep/Channels.h"
#include "deep/Point.h"
#include "deep/Reference.h"

namespace veltrin::deep {

// The count of each point to the limit (at most the reference's), equal to
// the kernels' loop of the point computed exactly, by perturbation with
// rebasing; with a table, bilinear steps where they are valid (a point whose
// offset is above the table's |dc| takes none). Writes the channels asked for
// at index i of points[i]. Adds the steps taken (iterations and bilinear
// steps) to *steps when given. The reference must be one for the finest
// point: at least the bits its scale needs (1 - log2 h + 64) and a stop
// radius no larger than its offset (the deepest view's reference serves all
// points above it, not those far below). With cancel, looks at it every 65536 steps and
// returns at once when it is set, the results then unspecified.
void CountPoints(const Reference& ref, const BlaTable* table, std::span<const Point> points, std::int32_t limit,
                 const Channels& out, std::int64_t* steps = nullptr, const std::atomic<bool>* cancel = nullptr);

}  // namespace veltrin::deep

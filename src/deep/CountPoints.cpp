/*
 * Turns offsets from a reference orbit into escape counts, magnitudes and smooth values.
 * CountPoints picks one of three loops: the derivative loop when that channel is asked for, the
 * SIMD lanes when there is no table and no point needs the extended exponent, and otherwise
 * Counter::Count point by point. Each fills the same count and magnitude buffers, and the smooth
 * values are derived from those at the end.
 */
#include "deep/CountPoints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "deep/CountLoop.h"
#include "deep/DeepKernels.h"

namespace veltrin::deep {

// Adding the exponent outside the logarithm keeps offsets below the doubles' range finite: x = 3,
// y = 4, e = -2000 gives -2000 + log2(5), about -1997.7. A zero offset gives -infinity, below any
// finite bound.
double Log2Abs(const Point& p) {
    if (p.x == 0 && p.y == 0) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(p.e) + 0.5 * std::log2(p.x * p.x + p.y * p.y);
}


void CountPoints(const Reference& ref, const BlaTable* table, std::span<const Point> points, std::int32_t limit,
                 const Channels& out, std::int64_t* steps, const std::atomic<bool>* cancel) {
    const bool julia = ref.Req().julia;
    const std::size_t count = points.size();
    std::int64_t taken = 0;
    thread_local std::vector<std::int32_t> counts;
    thread_local std::vector<double> mags;
    std::int32_t* const countOut = out.count ? out.count : (counts.resize(count), counts.data());
    // The smooth value is computed from the magnitude, so it needs this buffer even when the
    // caller wants no magnitudes.
    const bool wantMag = out.magnitude || out.smooth;
    double* const magOut = out.magnitude ? out.magnitude : (wantMag ? (mags.resize(count), mags.data()) : nullptr);
    bool allDouble = table == nullptr && !out.derivative;
    // A single point that needs the extended exponent sends the whole batch to the scalar loop.
    for (std::size_t i = 0; allDouble && i < count; ++i) allDouble = !ExtendedFor(ref, points[i]);
    if (out.derivative) {
        // The derivative: a loop of its own, in a file of its own.
        CountWithDerivatives(ref, table, points, limit, countOut, magOut, out.derivative, taken, cancel);
    } else if (allDouble && count > 0) {
        // Every iteration in doubles: the lanes of the SIMD loop.
        thread_local std::vector<double> dx, dy;
        dx.resize(count);
        dy.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const int e = static_cast<int>(points[i].e);
            dx[i] = std::ldexp(points[i].x, e);
            dy[i] = std::ldexp(points[i].y, e);
        }
        LaneOrbits lanes;
        lanes.x = ref.LaneX();
        lanes.y = ref.LaneY();
        lanes.critLen = ref.Critical().len;
        lanes.julia = julia;
        if (julia) {
            // The critical orbit takes indices 0 to len, so with len = 500 the centre's orbit
            // starts at 501.
            lanes.centreBase = ref.Critical().len + 1;
            lanes.centreLen = ref.Centre().len;
        }
        lanes.limit = limit;
        CountExactRow(lanes, dx.data(), dy.data(), static_cast<int>(count), countOut, magOut, &taken, cancel);
    } else {
        const Counter counter{ref.Critical(), ref.Centre(), table ? &table->Critical() : nullptr,
                              table ? &table->Centre() : nullptr, limit};
        for (std::size_t i = 0; i < count; ++i) {
            const Point& p = points[i];
            // An offset beyond the table's |dc| takes no steps (the logarithm
            // only near the bound: |offset| < 2^(ilogb(max(|x|, |y|)) + e + 2)).
            const bool approx =
                table && (static_cast<double>(std::ilogb(std::max(std::fabs(p.x), std::fabs(p.y)))) +
                                  static_cast<double>(p.e) + 2 <=
                              table->Log2DcMax() ||
                          !(Log2Abs(p) > table->Log2DcMax()));
            // Count sets it on escape only, so a point at the limit reports 0.
            double mag = 0;
            std::int32_t n;
            if (ExtendedFor(ref, p)) {
                const ExtendedZ::Dc dc = ExtendedZ::DcOf(Normalize(p.x, p.y, p.e));
                n = julia ? counter.Count<ExtendedZ, true>(dc, approx, mag, taken, cancel)
                          : counter.Count<ExtendedZ, false>(dc, approx, mag, taken, cancel);
            } else {
                const int e = static_cast<int>(p.e);
                const DoubleZ::Dc dc = DoubleZ::DcOf(std::ldexp(p.x, e), std::ldexp(p.y, e));
                n = julia ? counter.Count<DoubleZ, true>(dc, approx, mag, taken, cancel)
                          : counter.Count<DoubleZ, false>(dc, approx, mag, taken, cancel);
            }
            countOut[i] = n;
            if (magOut) magOut[i] = mag;
            if (cancel && cancel->load(std::memory_order_relaxed)) break;
        }
    }
    if (out.smooth) {
        for (std::size_t i = 0; i < count; ++i) {
            // Points at the limit skip SmoothFraction, since the lanes write no magnitude for
            // them.
            out.smooth[i] = countOut[i] < limit ? SmoothFraction(countOut[i], magOut[i]) : 0;
        }
    }
    if (steps) *steps += taken;
}

double SmoothMu(std::int32_t n, double magnitude) {
    // ln |z| = ln(|z|^2) / 2.
    const double mu = n + 1.0 - std::log2(0.5 * std::log(magnitude));
    // A magnitude of 1 gives log2(0) and one below 1 the log2 of a negative number; both end here
    // as 0. An ordinary case: n = 10 and magnitude e^4 give ln |z| = 2 and mu = 10 + 1 - 1 = 10.
    if (!std::isfinite(mu)) return 0;
    return std::max(mu, 0.0);
}

}  // namespace veltrin::deep

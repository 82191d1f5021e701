/*
 * Prepares a deep view and counts its pixels row by row. PrepareDeep checks the job, maps its
 * pixels, obtains the reference orbit and, unless the view is counted exactly, builds the table of
 * merged steps from it. The resulting Picture is handed out as const; its CountRow turns pixels
 * into offsets from the centre and passes them to CountPoints with the reference and table. The
 * stages must run in this order, since the table needs both the mapping and the finished
 * reference.
 */
#include "deep/DeepPicture.h"

#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "deep/BlaTable.h"
#include "deep/CountPoints.h"
#include "deep/DeepMapping.h"

namespace veltrin {

namespace deep {
namespace {

// PrepareDeep fills the fields before the object is shared as const. CountRow then only reads
// them, and its one scratch buffer is per thread, so rows can run in parallel.
class Picture final : public DeepPicture {
public:
    DeepJob job;
    Mapping map;
    std::shared_ptr<const deep::Reference> ref;
    std::shared_ptr<const BlaTable> table;
    DeepStats stats;

    void CountRow(int row, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes, std::int64_t* steps,
                  const std::atomic<bool>* cancel) const override {
        Channels out;
        out.count = counts;
        out.magnitude = magnitudes;
        CountRow(row, colBegin, colEnd, out, steps, cancel);
    }

    void CountRow(int row, int colBegin, int colEnd, const Channels& out, std::int64_t* steps,
                  const std::atomic<bool>* cancel) const override {
        // An empty or reversed column range gives no points instead of a huge unsigned size.
        const std::size_t n = static_cast<std::size_t>(std::max(0, colEnd - colBegin));
        // Keeps its storage between rows, so a thread allocates again only when a row is longer
        // than those before.
        thread_local std::vector<Point> points;
        points.resize(n);
        const Rn53 oy = OffsetOf(map.s, row, job.height);
        for (int col = colBegin; col < colEnd; ++col) {
            const Rn53 ox = OffsetOf(map.sx, col, job.width);
            Point& p = points[static_cast<std::size_t>(col - colBegin)];
            // With the larger exponent shared, Pow2 gets 0 or less and cannot overflow: exponents
            // -40 and -42 leave x as it is and scale y by 1/4.
            p.e = std::max(ox.e, oy.e);
            p.x = ox.m * Pow2(ox.e - p.e);
            p.y = oy.m * Pow2(oy.e - p.e);
            p.h = map.s;
        }
        // The table is null for an exact job and also when the reference ended at its memory
        // share.
        CountPoints(*ref, table.get(), points, job.limit, out, steps, cancel);
    }
    const DeepJob& Job() const override { return job; }
    DeepStats Stats() const override { return stats; }
    const deep::Reference& Ref() const override { return *ref; }
    const BlaTable* Table() const override { return table.get(); }
};

}  // namespace
}  // namespace deep

bool DeepSupported(const std::string& radius) {
    mpfr_t r, deepest;
    mpfr_inits2(64, r, deepest, static_cast<mpfr_ptr>(nullptr));
    const bool read = deep::ReadDecimal(r, radius);
    mpfr_set_str(deepest, ("1e" + std::to_string(kDeepestRadiusExponent)).c_str(), 10, MPFR_RNDN);
    // A text that failed to parse may leave r as NaN, so read is tested first. Text and bound are
    // rounded alike at 64 bits, so 1e-10000 itself is accepted.
    const bool ok = read && mpfr_sgn(r) > 0 && mpfr_cmp(r, deepest) >= 0;
    mpfr_clears(r, deepest, static_cast<mpfr_ptr>(nullptr));
    return ok;
}

deep::ReferenceSpec ReferenceSpecOf(const DeepJob& job) {
    deep::ReferenceSpec req;
    req.julia = job.julia;
    req.re = job.location.re;
    req.im = job.location.im;
    if (job.julia) {
        req.cre = job.location.cre;
        req.cim = job.location.cim;
        req.cx = job.cx;
        req.cy = job.cy;
    }
    req.limit = job.limit;
    deep::Mapping map;
    // If the mapping fails, bits and log2StopRadius keep their defaults. PrepareDeep has already
    // refused such a job by the time it calls this.
    if (deep::MapOf(job, map)) {
        req.bits = map.bits;
        req.log2StopRadius = map.log2Radius;
    }
    return req;
}

std::unique_ptr<const DeepPicture> PrepareDeep(const DeepJob& job, const std::atomic<bool>& cancel,
                                               const std::function<void(DeepStage, double)>& progress,
                                               deep::ReferenceCache* cache) {
    using namespace deep;
    if (job.limit < 1 || !DeepSupported(job.location.radius)) return nullptr;
    auto pic = std::make_unique<Picture>();
    pic->job = job;
    if (!MapOf(job, pic->map)) return nullptr;
    const Mapping& map = pic->map;
    const ReferenceSpec req = ReferenceSpecOf(job);
    pic->ref = cache ? cache->Obtain(req, cancel, progress) : ComputeReference(req, cancel, progress);
    if (!pic->ref || cancel.load()) return nullptr;
    pic->stats.referenceIterations = pic->ref->Iterations();
    pic->stats.referenceSeconds = pic->ref->Seconds();
    if (progress) progress(DeepStage::Reference, 1);

    // An orbit that ended at its share of the memory leaves no room for a
    // table: its view is counted exactly.
    if (!job.exact && !pic->ref->EndedAtShare()) {
        if (progress) progress(DeepStage::Table, 0);
        // The largest |dc| of the picture, for the growth of merged steps.
        const double hx = ((job.width - 1) / 2.0 + job.margin) * map.sx.m * Pow2(map.sx.e - map.s.e);
        const double hy = ((job.height - 1) / 2.0 + job.margin) * map.s.m;
        // hx and hy are in units of 2^map.s.e and the exponent is added after the logarithm, so a
        // radius far below the doubles' range does not underflow to 0. With width 5 and margin
        // 0.5, hx is 2.5 column spacings.
        const double log2DcMax = static_cast<double>(map.s.e) + std::log2(std::hypot(hx, hy));
        pic->table = BuildBlaTable(*pic->ref, log2DcMax, cancel);
        if (!pic->table) return nullptr;
        pic->stats.tableEntries = pic->table->Entries();
        pic->stats.tableSeconds = pic->table->Seconds();
        if (progress) progress(DeepStage::Table, 1);
    }
    // An exact job skips the table and its null check, so a late cancel is caught here.
    if (cancel.load()) return nullptr;
    return pic;
}

}  // namespace veltrin

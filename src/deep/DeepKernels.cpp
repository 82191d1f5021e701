// Perturbation in doubles over lanes of pixels, compiled once per Highway
// target. A lane whose pixel stops takes the next one at once, so lanes
// never idle on short orbits; the arithmetic is the scalar loop's, without
// fused multiply-adds, so every target gives the same counts.

#undef HWY_TARGET_INCLUDE
// foreach_target.h includes this file again for each further target, by this name, so it has to
// follow a rename of the file.
#define HWY_TARGET_INCLUDE "DeepKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "deep/DeepKernels.h"
#include "deep/EscapeBound.h"

// Functions from here to HWY_AFTER_NAMESPACE are compiled with the current target's instructions;
// HWY_NAMESPACE differs per target, which keeps the copies from colliding.
HWY_BEFORE_NAMESPACE();
namespace veltrin::deep {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Adding 1 to it rounds back to -1e300, so a parked lane stays negative however long the others
// run.
constexpr double kParkedN = -1e300;  // a parked lane never reaches the limit

// Runs one row of pixels: Refill hands a pixel to a lane, Run steps all lanes together, and Check
// writes a finished pixel's results and refills its lane. The orbits and buffers are borrowed and
// must outlive the object. The counters are not reset, so one object serves one Run.
class LaneCounter {
    using D = hn::ScalableTag<double>;
    using DI = hn::RebindToSigned<D>;
    using V = hn::Vec<D>;
    // The compile-time upper bound, for the array sizes; lanes_ holds the number actually used at
    // run time.
    static constexpr std::size_t kMaxLanes = HWY_LANES(double);
    static constexpr int kVectors = 4;

    // The indices m and end and the count n are held as doubles, so that one mask type serves them
    // and z alike; integers are exact there up to 2^53.
    struct State {
        V zx, zy, dx, dy, m, end, n;
    };

public:
    LaneCounter(const LaneOrbits& o, const double* dcx, const double* dcy, int count, std::int32_t* counts,
                double* mags, const std::atomic<bool>* cancel)
        : o_(o), dcx_(dcx), dcy_(dcy), count_(count), counts_(counts), mags_(mags), cancel_(cancel),
          lanes_(hn::Lanes(D())) {}

    std::int64_t Run() {
        const D d;
        for (int v = 0; v < kVectors; ++v) {
            // With fewer pixels than lanes, the surplus lanes are parked from the start.
            for (std::size_t i = 0; i < lanes_; ++i) Refill(v, i);
            Load(v, s_[v]);
        }
        const V bound = hn::Set(d, kEscapeBound);
        const V limit = hn::Set(d, static_cast<double>(o_.limit));
        const V critEnd = hn::Set(d, static_cast<double>(o_.critLen));
        const V two = hn::Set(d, 2.0);
        const V one = hn::Set(d, 1.0);
        const V zero = hn::Zero(d);
        for (std::uint32_t pass = 1;; ++pass) {
            if ((pass & 0xFFFF) == 0 && cancel_ && cancel_->load(std::memory_order_relaxed)) break;
            bool retire = false;
            V wx[kVectors], wy[kVectors], zX[kVectors], zY[kVectors];
            for (int v = 0; v < kVectors; ++v) {
                State& s = s_[v];
                // m is an absolute index into the joined orbit arrays, so lanes on the centre's
                // orbit and lanes on the critical one share a gather.
                const auto idx = hn::ConvertTo(DI(), s.m);
                zX[v] = hn::GatherIndex(d, o_.x, idx);
                zY[v] = hn::GatherIndex(d, o_.y, idx);
                wx[v] = hn::Add(zX[v], s.zx);
                wy[v] = hn::Add(zY[v], s.zy);
                const V test = o_.julia ? hn::Add(hn::Abs(wx[v]), hn::Abs(wy[v]))
                                        : hn::Add(hn::Mul(wx[v], wx[v]), hn::Mul(wy[v], wy[v]));
                // Parked lanes (n below 0) run on the orbit unseen.
                const auto escaped = hn::And(hn::Not(hn::Lt(test, bound)), hn::Ge(s.n, zero));
                // The escape test is a negated less-than, so a NaN orbit also stops instead of
                // running to the limit.
                const auto stop = hn::Or(escaped, hn::Ge(s.n, limit));
                if (!hn::AllFalse(d, stop)) retire = true;
            }
            if (HWY_UNLIKELY(retire)) {
                // Single lanes are changed in memory: the vectors are stored, checked lane by lane
                // and loaded again. wx, wy, zX and zY are stale after that, another reason to
                // restart the pass.
                for (int v = 0; v < kVectors; ++v) {
                    Store(v, s_[v]);
                    for (std::size_t i = 0; i < lanes_; ++i) Check(v, i);
                    Load(v, s_[v]);
                }
                if (live_ == 0) break;
                continue;  // the new pixels take the test first
            }
            for (int v = 0; v < kVectors; ++v) {
                State& s = s_[v];
                // |W| < |z|: |Z + z|^2 - |z|^2 = Re(Z conj(Z + 2 z)) < 0,
                // which never underflows where z is tiny and Z is not.
                const V ux = hn::Add(zX[v], hn::Mul(two, s.zx));
                const V uy = hn::Add(zY[v], hn::Mul(two, s.zy));
                // With Z = 1 and z = -0.75, u = -0.5 and the product is -0.5, so the lane rebases:
                // |W| = 0.25 is below 0.75. At Z = 0 the sum is 0 and nothing happens.
                const auto smaller = hn::Lt(hn::Add(hn::Mul(zX[v], ux), hn::Mul(zY[v], uy)), zero);
                // At the orbit's end there is no next Z to step with, so the full value W becomes
                // the new difference and the lane restarts at index 0 of the critical orbit, where
                // Z is 0. This is also how a Julia lane leaves the centre's orbit, hence the new
                // end.
                const auto rebase = hn::Or(hn::Eq(s.m, s.end), smaller);
                s.zx = hn::IfThenElse(rebase, wx[v], s.zx);
                s.zy = hn::IfThenElse(rebase, wy[v], s.zy);
                const V Zx = hn::IfThenElse(rebase, zero, zX[v]);
                const V Zy = hn::IfThenElse(rebase, zero, zY[v]);
                s.m = hn::IfThenElse(rebase, zero, s.m);
                s.end = hn::IfThenElse(rebase, critEnd, s.end);
                // The difference of two squarings, (Z + z)^2 - Z^2 = (2 Z + z) z, plus d: Z = 1, z
                // = 0.5 gives 2.5 * 0.5 = 1.25 = 1.5^2 - 1. Both parts are computed from the old z
                // before either is replaced.
                const V tx = hn::Add(hn::Mul(two, Zx), s.zx);
                const V ty = hn::Add(hn::Mul(two, Zy), s.zy);
                const V nx = hn::Add(hn::Sub(hn::Mul(tx, s.zx), hn::Mul(ty, s.zy)), s.dx);
                const V ny = hn::Add(hn::Add(hn::Mul(tx, s.zy), hn::Mul(ty, s.zx)), s.dy);
                s.zx = nx;
                s.zy = ny;
                // Lanes at their end were sent back to 0 above, so with orbits of length 1 or more
                // m does not pass end and the next gather stays inside the arrays.
                s.m = hn::Add(s.m, one);
                s.n = hn::Add(s.n, one);
            }
        }
        // Only finished pixels are included; after a cancel, those still in flight add nothing.
        return steps_;
    }

private:
    void Load(int v, State& s) {
        const D d;
        s.zx = hn::Load(d, a_.zx[v]);
        s.zy = hn::Load(d, a_.zy[v]);
        s.dx = hn::Load(d, a_.dx[v]);
        s.dy = hn::Load(d, a_.dy[v]);
        s.m = hn::Load(d, a_.m[v]);
        s.end = hn::Load(d, a_.end[v]);
        s.n = hn::Load(d, a_.n[v]);
    }
    void Store(int v, const State& s) {
        const D d;
        hn::Store(s.zx, d, a_.zx[v]);
        hn::Store(s.zy, d, a_.zy[v]);
        hn::Store(s.dx, d, a_.dx[v]);
        hn::Store(s.dy, d, a_.dy[v]);
        hn::Store(s.m, d, a_.m[v]);
        hn::Store(s.end, d, a_.end[v]);
        hn::Store(s.n, d, a_.n[v]);
    }

    // Ends lane i of vector v if its pixel escaped or reached the limit (the
    // limit first, as in the kernels), then refills it.
    void Check(int v, std::size_t i) {
        const int q = a_.pix[v][i];
        // Parked lanes have no pixel to write to.
        if (q < 0) return;
        const std::size_t m = static_cast<std::size_t>(a_.m[v][i]);
        const double wx = o_.x[m] + a_.zx[v][i], wy = o_.y[m] + a_.zy[v][i];
        const double n = a_.n[v][i];
        if (n >= static_cast<double>(o_.limit)) {
            // The magnitude is left unwritten here, even if the pixel would also escape at this n.
            counts_[q] = static_cast<std::int32_t>(o_.limit);
        } else {
            const double test = o_.julia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
            if (test < kEscapeBound) return;
            counts_[q] = static_cast<std::int32_t>(n);
            if (mags_) mags_[q] = wx * wx + wy * wy;
        }
        steps_ += static_cast<std::int64_t>(n);
        --live_;
        Refill(v, i);
    }

    // Pixels are handed out in order but finish in any order, so pix remembers where each lane's
    // results belong.
    void Refill(int v, std::size_t i) {
        if (next_ >= count_) {
            a_.pix[v][i] = -1;
            a_.zx[v][i] = a_.zy[v][i] = a_.dx[v][i] = a_.dy[v][i] = a_.m[v][i] = 0;
            // A parked lane still gathers, so it needs a valid index and end.
            a_.end[v][i] = static_cast<double>(o_.critLen);
            a_.n[v][i] = kParkedN;
            return;
        }
        const int k = next_++;
        ++live_;
        a_.pix[v][i] = k;
        a_.n[v][i] = 0;
        if (o_.julia) {
            // For a Julia set the offset is the starting difference and nothing is added per step;
            // otherwise z starts at 0 and the offset is added at each step.
            a_.zx[v][i] = dcx_[k];
            a_.zy[v][i] = dcy_[k];
            a_.dx[v][i] = a_.dy[v][i] = 0;
            a_.m[v][i] = static_cast<double>(o_.centreBase);
            a_.end[v][i] = static_cast<double>(o_.centreBase + o_.centreLen);
        } else {
            a_.zx[v][i] = a_.zy[v][i] = 0;
            a_.dx[v][i] = dcx_[k];
            a_.dy[v][i] = dcy_[k];
            a_.m[v][i] = 0;
            a_.end[v][i] = static_cast<double>(o_.critLen);
        }
    }

    struct Arrays {
        // The rows are aligned because Load and Store use the aligned vector moves.
        HWY_ALIGN double zx[kVectors][kMaxLanes];
        HWY_ALIGN double zy[kVectors][kMaxLanes];
        HWY_ALIGN double dx[kVectors][kMaxLanes];
        HWY_ALIGN double dy[kVectors][kMaxLanes];
        HWY_ALIGN double m[kVectors][kMaxLanes];
        HWY_ALIGN double end[kVectors][kMaxLanes];
        HWY_ALIGN double n[kVectors][kMaxLanes];
        int pix[kVectors][kMaxLanes];
    };

    const LaneOrbits& o_;
    const double* dcx_;
    const double* dcy_;
    const int count_;
    std::int32_t* counts_;
    double* mags_;
    const std::atomic<bool>* cancel_;
    const std::size_t lanes_;
    int next_ = 0;
    int live_ = 0;
    std::int64_t steps_ = 0;
    Arrays a_;
    State s_[kVectors];
};

void CountExactRowImpl(const LaneOrbits& o, const double* dcx, const double* dcy, int count, std::int32_t* counts,
                       double* magnitudes, std::int64_t* steps, const std::atomic<bool>* cancel) {
    // Run ends when the last live pixel retires; with none to begin with, no lane would ever
    // trigger that check.
    if (count <= 0) return;
    const std::int64_t taken = LaneCounter(o, dcx, dcy, count, counts, magnitudes, cancel).Run();
    if (steps) *steps += taken;
}

}  // namespace HWY_NAMESPACE
}  // namespace veltrin::deep
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace veltrin::deep {

HWY_EXPORT(CountExactRowImpl);

// Picks, at run time, the best compiled target that the CPU supports.
void CountExactRow(const LaneOrbits& o, const double* dcx, const double* dcy, int count, std::int32_t* counts,
                   double* magnitudes, std::int64_t* steps, const std::atomic<bool>* cancel) {
    HWY_DYNAMIC_DISPATCH(CountExactRowImpl)(o, dcx, dcy, count, counts, magnitudes, steps, cancel);
}

}  // namespace veltrin::deep
#endif  // HWY_ONCE

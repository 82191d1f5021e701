// SIMD row kernels, compiled once per Highway target and dispatched at run
// time. Every operation mirrors the scalar kernels in Kernels.cpp, in the same
// order and without fused multiply-adds, so the counts are identical.

#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "RowKernels.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep

#include <hwy/highway.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/Kernels.h"
#include "engine/RowKernels.h"

namespace veltrin::detail {
// The test hook SetStopLookHook sets; defined once, below.
extern std::atomic<StopLookHook> gStopLookHook;
}  // namespace veltrin::detail

HWY_BEFORE_NAMESPACE();
namespace veltrin {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

// Independent vectors in flight: the iteration is a chain of dependent
// multiplies and adds, so one vector alone would leave the FP units idle.
constexpr int kVectors = 4;
// The orbit state is saved as a reference every kRefInterval passes; a later
// pass that finds the state equal to it, bit for bit, has found a cycle.
constexpr unsigned kRefInterval = 32;

// Orbits still running after the sweep: where each is and the count so far.
struct Pending {
    static constexpr int kMax = 1024;  // pixels per segment of a row
    int size = 0;
    int done = 0;  // passes every pending orbit has taken
    HWY_ALIGN double x[kMax];
    HWY_ALIGN double y[kMax];
    HWY_ALIGN double cr[kMax];  // Mandelbrot: planeX
    int pix[kMax];
};

// Passes the sweep runs on every pixel before the lanes start taking pixels
// one by one: most orbits end within them, and stopping and refilling lanes
// costs more than iterating a lane a few passes too many.
constexpr int kSweepPasses = 32;

// A look at the row's stop flag, `since` iterations of the orbits in flight
// after their previous one.
inline bool StopSeen(const RowParams& p, std::int64_t since) {
    if (const StopLookHook hook = detail::gStopLookHook.load(std::memory_order_relaxed)) hook(since);
    return p.stop && p.stop->load(std::memory_order_relaxed);
}

// Counts the pending orbits with kVectors vectors of lanes. Every lane holds
// one orbit; a lane whose orbit stops takes the next one at once. Each pass
// tests every lane exactly as the scalar loop does (limit, then the escape
// test on the squares of the current z) and then iterates it, so an orbit's
// count is the passes it took here plus those it took in the sweep. With
// kMagnitudes, an orbit that escapes also leaves x^2 + y^2 of its final z.
// The stop flag is looked at where the limit test already leaves the hot
// loop, so a look costs nothing on the passes between.
template <bool kJulia, bool kMagnitudes, typename Count>
class RowCounter {
    using D = hn::ScalableTag<double>;
    using DI = hn::RebindToSigned<D>;
    using V = decltype(hn::Zero(D()));
    static constexpr std::size_t kMaxLanes = HWY_LANES(double);
    // Lanes that stop are handed over as one bit each in a 64-bit word.
    static_assert(kMaxLanes <= 64, "more double lanes than the lane mask holds");

    // Lane state in memory: read-only in the hot loop, or spilled to it only
    // when lanes change pixels.
    struct Lanes {
        HWY_ALIGN double x[kVectors][kMaxLanes];
        HWY_ALIGN double y[kVectors][kMaxLanes];
        HWY_ALIGN double cr[kVectors][kMaxLanes];        // Mandelbrot: planeX
        HWY_ALIGN double deadline[kVectors][kMaxLanes];  // pass at which n reaches the limit
        HWY_ALIGN double rx[kVectors][kMaxLanes];        // reference state
        HWY_ALIGN double ry[kVectors][kMaxLanes];
        HWY_ALIGN double parked[kVectors][kMaxLanes];    // all ones: no pixel left
        int pix[kVectors][kMaxLanes];                    // pixel index, -1 when parked
    };

public:
    RowCounter(const RowParams& p, const Pending& pending, Count* out, double* magnitudes)
        : p_(p), src_(pending), total_(pending.size), out_(out), mag_(magnitudes), lanes_(hn::Lanes(D())),
          left_(static_cast<double>(p.limit - pending.done)),
          // An orbit has taken the sweep's passes since the look before the
          // sweep: the first look here comes that much sooner.
          lookPass_(static_cast<unsigned>(kStopLookIterations - pending.done)) {}

    // False when a stop was seen: the counts not yet written stay unwritten.
    bool Run() {
        const D d;
        const V bound = hn::Set(d, kEscapeBound);
        const V two = hn::Set(d, 2.0);
        // Mandelbrot: c = (per-lane planeX, planeY). Julia: c is the constant.
        const V ci = hn::Set(d, kJulia ? p_.cy : p_.planeY);
        const V cJr = hn::Set(d, p_.cx);

        for (int v = 0; v < kVectors; ++v) {
            for (std::size_t i = 0; i < lanes_; ++i) {
                s_.pix[v][i] = -1;
                s_.x[v][i] = s_.y[v][i] = s_.cr[v][i] = s_.rx[v][i] = s_.ry[v][i] = s_.parked[v][i] = 0;
                s_.deadline[v][i] = 0;
            }
            Refill(v, 0, 0);
        }
        if (live_ == 0) return true;
        UpdateLimitPass();

        // Four named states rather than an array: arrays of vectors end up in
        // memory, and the state must stay in registers.
        static_assert(kVectors == 4, "the hot loop below is written for four vectors");
        V x0 = hn::Load(d, s_.x[0]), y0 = hn::Load(d, s_.y[0]);
        V x1 = hn::Load(d, s_.x[1]), y1 = hn::Load(d, s_.y[1]);
        V x2 = hn::Load(d, s_.x[2]), y2 = hn::Load(d, s_.y[2]);
        V x3 = hn::Load(d, s_.x[3]), y3 = hn::Load(d, s_.y[3]);
        unsigned pass = 0;  // passes taken by this counter so far
        bool draining = next_ >= total_;
        for (;;) {
            V xx0, yy0, xx1, yy1, xx2, yy2, xx3, yy3;
            const auto c0 = Test(0, x0, y0, xx0, yy0, bound, draining);
            const auto c1 = Test(1, x1, y1, xx1, yy1, bound, draining);
            const auto c2 = Test(2, x2, y2, xx2, yy2, bound, draining);
            const auto c3 = Test(3, x3, y3, xx3, yy3, bound, draining);
            // No lane can reach its limit before limitPass_: the per-lane
            // limit test is only needed from then on.
            if (HWY_UNLIKELY(!hn::AllTrue(d, hn::And(hn::And(c0, c1), hn::And(c2, c3))) || pass >= limitPass_)) {
                const V passV = hn::Set(d, static_cast<double>(pass));
                Retire(0, c0, x0, y0, xx0, yy0, passV, pass);
                Retire(1, c1, x1, y1, xx1, yy1, passV, pass);
                Retire(2, c2, x2, y2, xx2, yy2, passV, pass);
                Retire(3, c3, x3, y3, xx3, yy3, passV, pass);
                if (live_ == 0) return true;
                if (pass >= lookPass_) {
                    const std::int64_t since = pass - lastLook_ + (lastLook_ == 0 ? src_.done : 0);
                    if (StopSeen(p_, since)) return false;
                    lastLook_ = pass;
                    lookPass_ = pass + static_cast<unsigned>(kStopLookIterations);
                }
                draining = next_ >= total_;
                UpdateLimitPass();
            }
            // Compared above, saved only now: a reference is never compared in
            // the pass that saved it, only after at least one more pass.
            if ((pass % kRefInterval) == kRefInterval - 1) {
                SaveReference(0, x0, y0);
                SaveReference(1, x1, y1);
                SaveReference(2, x2, y2);
                SaveReference(3, x3, y3);
            }
            Step(0, x0, y0, xx0, yy0, two, ci, cJr);
            Step(1, x1, y1, xx1, yy1, two, ci, cJr);
            Step(2, x2, y2, xx2, yy2, two, ci, cJr);
            Step(3, x3, y3, xx3, yy3, two, ci, cJr);
            ++pass;
        }
    }

private:
    // Whether each lane of vector v passes the escape test of the scalar
    // loop and its x differs from the reference; the limit is left to Retire.
    HWY_INLINE hn::Mask<D> Test(int v, V x, V y, V& xx, V& yy, V bound, bool draining) const {
        const D d;
        const DI di;
        xx = hn::Mul(x, x);
        yy = hn::Mul(y, y);
        const V sum = kJulia ? hn::Add(hn::Abs(x), hn::Abs(y))
                             // Squares are never negative: the scalar fabs
                             // changes nothing.
                             : hn::Add(xx, yy);
        // x equal to the reference flags a possible cycle; Refill checks the
        // whole state.
        const auto maybeCycle = hn::RebindMask(d, hn::Eq(hn::BitCast(di, x), hn::BitCast(di, hn::Load(d, s_.rx[v]))));
        auto cond = hn::AndNot(maybeCycle, hn::Lt(sum, bound));
        if (draining) cond = hn::Or(cond, hn::MaskFromVec(hn::Load(d, s_.parked[v])));
        return cond;
    }

    // Adds the limit test (n < limit, as pass < deadline; parked lanes have an
    // infinite deadline) and hands the lanes that stop to Refill.
    HWY_INLINE void Retire(int v, hn::Mask<D> test, V& x, V& y, V& xx, V& yy, V passV, unsigned pass) {
        const D d;
        const auto cond = hn::And(test, hn::Lt(passV, hn::Load(d, s_.deadline[v])));
        if (hn::AllTrue(d, cond)) return;
        // One bit per lane, lane 0 in the lowest bit of the first byte.
        std::uint8_t bits[(kMaxLanes + 7) / 8 + 8] = {};
        hn::StoreMaskBits(d, cond, bits);
        std::uint64_t keep = 0;
        for (std::size_t k = 0; k < (lanes_ + 7) / 8; ++k) keep |= std::uint64_t{bits[k]} << (8 * k);
        hn::Store(x, d, s_.x[v]);
        hn::Store(y, d, s_.y[v]);
        Refill(v, keep, pass);
        x = hn::Load(d, s_.x[v]);
        y = hn::Load(d, s_.y[v]);
        xx = hn::Mul(x, x);
        yy = hn::Mul(y, y);
    }

    void UpdateLimitPass() {
        double m = std::numeric_limits<double>::infinity();
        for (int v = 0; v < kVectors; ++v) {
            for (std::size_t i = 0; i < lanes_; ++i) m = std::min(m, s_.deadline[v][i]);
        }
        limitPass_ = std::min(m < 4e9 ? static_cast<unsigned>(m) : ~0u, lookPass_);
    }

    HWY_INLINE void SaveReference(int v, V x, V y) {
        const D d;
        hn::Store(x, d, s_.rx[v]);
        hn::Store(y, d, s_.ry[v]);
    }

    // One pass, the scalar kernels' operations in their order:
    // (x2 - y2) + c and (2 * x) * y + c.
    HWY_INLINE void Step(int v, V& x, V& y, V xx, V yy, V two, V ci, V cJr) const {
        const D d;
        const V cr = kJulia ? cJr : hn::Load(d, s_.cr[v]);
        const V newX = hn::Add(hn::Sub(xx, yy), cr);
        y = hn::Add(hn::Mul(hn::Mul(two, x), y), ci);
        x = newX;
    }

    // Retires the lanes of vector v whose bit in keep is clear and that have
    // really stopped, giving each the next pixel of the row or parking it
    // when none is left. pass is the passes taken so far.
    HWY_NOINLINE void Refill(int v, std::uint64_t keep, unsigned pass) {
        for (std::size_t i = 0; i < lanes_; ++i) {
            if ((keep >> i) & 1) continue;
            int& q = s_.pix[v][i];
            if (q >= 0) {
                const double x = s_.x[v][i], y = s_.y[v][i];
                const bool atLimit = !(static_cast<double>(pass) < s_.deadline[v][i]);
                const double sum = kJulia ? std::fabs(x) + std::fabs(y) : x * x + y * y;
                const bool escaped = !(sum < kEscapeBound);
                // A state equal to an earlier one that passed the escape
                // test repeats forever: it can never escape.
                const bool cycle = std::memcmp(&x, &s_.rx[v][i], sizeof x) == 0 &&
                                   std::memcmp(&y, &s_.ry[v][i], sizeof y) == 0;
                if (!atLimit && !escaped && !cycle) continue;  // only x matched: runs on
                const double n = static_cast<double>(pass) - (s_.deadline[v][i] - left_) + src_.done;
                // The limit is tested first, as in the scalar loop; an escape
                // then wins over a matching reference, which only a NaN state
                // (escaped already) can match by accident.
                out_[q] = atLimit ? static_cast<Count>(p_.limit) : escaped ? static_cast<Count>(n)
                                                                            : static_cast<Count>(p_.limit);
                if constexpr (kMagnitudes) mag_[q] = x * x + y * y;
                q = -1;
                --live_;
            }
            while (next_ < total_) {
                const int k = next_++;
                // This pass has tested the lanes already: an orbit that fails
                // the test now ends with the sweep's count.
                const double sx = src_.x[k], sy = src_.y[k];
                const double sum = kJulia ? std::fabs(sx) + std::fabs(sy) : sx * sx + sy * sy;
                if (!(sum < kEscapeBound)) {
                    out_[src_.pix[k]] = static_cast<Count>(src_.done);
                    if constexpr (kMagnitudes) mag_[src_.pix[k]] = sx * sx + sy * sy;
                    continue;
                }
                s_.x[v][i] = src_.x[k];
                s_.y[v][i] = src_.y[k];
                s_.cr[v][i] = src_.cr[k];
                s_.deadline[v][i] = static_cast<double>(pass) + left_;
                // No reference until the next save: NaN never equals a
                // running x (a NaN orbit fails the escape test).
                s_.rx[v][i] = s_.ry[v][i] = std::numeric_limits<double>::quiet_NaN();
                q = src_.pix[k];
                ++live_;
                break;
            }
            if (q < 0) {
                // Nothing left to take: the lane runs on quiet NaNs (no slow
                // denormals) and is masked out of the stop test.
                s_.x[v][i] = s_.y[v][i] = std::numeric_limits<double>::quiet_NaN();
                std::memset(&s_.parked[v][i], 0xFF, sizeof(double));
                s_.deadline[v][i] = std::numeric_limits<double>::infinity();
            }
        }
    }

    const RowParams& p_;
    const Pending& src_;
    const int total_;
    Count* const out_;
    double* const mag_;
    const std::size_t lanes_;
    int next_ = 0;
    int live_ = 0;
    unsigned limitPass_ = 0;  // the first pass that must leave the hot loop
    const double left_;  // passes the scalar loop still allows after the sweep
    unsigned lookPass_;       // the pass of the next look at the stop flag
    unsigned lastLook_ = 0;   // the pass of the last one, 0 before the first
    Lanes s_;
};

// Runs the pixels of columns colBegin .. colBegin + count - 1 for up to
// `passes` passes in fixed groups of lanes, with the scalar loop's test before
// every pass; a lane whose test fails stops counting (its orbit runs on,
// unused). Orbits that pass every test go on to the pending list with their
// state, or end there when `passes` is the limit. No branch depends on a
// single lane, so short orbits cost no more than their passes. With
// kMagnitudes, a lane also keeps x^2 + y^2 of the z its test last looked at.
template <bool kJulia, bool kMagnitudes, typename Count>
HWY_NOINLINE void Sweep(const RowParams& p, int colBegin, int count, int first, int passes, Count* out,
                        double* mag, Pending& pending) {
    using D = hn::ScalableTag<double>;
    using V = decltype(hn::Zero(D()));
    const D d;
    const int N = static_cast<int>(hn::Lanes(d));
    constexpr std::size_t kMaxLanes = HWY_LANES(double);
    const V bound = hn::Set(d, kEscapeBound);
    const V two = hn::Set(d, 2.0);
    const V one = hn::Set(d, 1.0);
    const V ci = hn::Set(d, kJulia ? p.cy : p.planeY);
    const V cJr = hn::Set(d, p.cx);
    const V xMin = hn::Set(d, p.xMin);
    const V span = hn::Set(d, p.xMax - p.xMin);
    const V steps = hn::Set(d, static_cast<double>(p.resWidth - 1));
    const V shift = hn::Set(d, p.colShift);
    const V startY = hn::Set(d, p.planeY + p.cy);
    HWY_ALIGN double bx[kVectors][kMaxLanes], by[kVectors][kMaxLanes], bc[kVectors][kMaxLanes];
    HWY_ALIGN double bn[kVectors][kMaxLanes], ba[kVectors][kMaxLanes], bm[kVectors][kMaxLanes];
    const int group = kVectors * N;
    pending.size = 0;
    pending.done = passes;
    for (int g = 0; g < count; g += group) {
        V x[kVectors], y[kVectors], cr[kVectors], act[kVectors], n[kVectors], m[kVectors];
        for (int v = 0; v < kVectors; ++v) {
            // The render loop's planeX, operation for operation; lanes past
            // the end compute columns that are never stored.
            const V col = hn::Add(hn::Iota(d, static_cast<double>(colBegin + g + v * N)), shift);
            cr[v] = hn::Add(xMin, hn::Div(hn::Mul(col, span), steps));
            x[v] = kJulia ? hn::Add(cr[v], cJr) : hn::Zero(d);
            y[v] = kJulia ? startY : hn::Zero(d);
            act[v] = hn::VecFromMask(d, hn::Eq(one, one));
            n[v] = hn::Zero(d);
            m[v] = hn::Zero(d);
        }
        for (int pass = 0; pass < passes;) {
            for (int v = 0; v < kVectors; ++v) {
                const V xx = hn::Mul(x[v], x[v]);
                const V yy = hn::Mul(y[v], y[v]);
                const V sum = kJulia ? hn::Add(hn::Abs(x[v]), hn::Abs(y[v])) : hn::Add(xx, yy);
                if constexpr (kMagnitudes) {
                    m[v] = hn::IfThenElse(hn::MaskFromVec(act[v]), kJulia ? hn::Add(xx, yy) : sum, m[v]);
                }
                act[v] = hn::And(act[v], hn::VecFromMask(d, hn::Lt(sum, bound)));
                n[v] = hn::Add(n[v], hn::And(act[v], one));
                const V newX = hn::Add(hn::Sub(xx, yy), kJulia ? cJr : cr[v]);
                y[v] = hn::Add(hn::Mul(hn::Mul(two, x[v]), y[v]), ci);
                x[v] = newX;
            }
            ++pass;
            if ((pass & 3) == 0) {
                V any = act[0];
                for (int v = 1; v < kVectors; ++v) any = hn::Or(any, act[v]);
                if (hn::AllFalse(d, hn::MaskFromVec(any))) break;
            }
        }
        for (int v = 0; v < kVectors; ++v) {
            hn::Store(x[v], d, bx[v]);
            hn::Store(y[v], d, by[v]);
            hn::Store(cr[v], d, bc[v]);
            hn::Store(n[v], d, bn[v]);
            hn::Store(act[v], d, ba[v]);
            if constexpr (kMagnitudes) hn::Store(m[v], d, bm[v]);
        }
        const int inGroup = std::min(group, count - g);
        for (int k = 0; k < inGroup; ++k) {
            const int v = k / N, i = k % N;
            const int pix = first + g + k;
            if (ba[v][i] == 0.0) {  // stopped: all bits clear
                out[pix] = static_cast<Count>(bn[v][i]);
                if constexpr (kMagnitudes) mag[pix] = bm[v][i];
            } else if (passes >= p.limit) {
                out[pix] = static_cast<Count>(p.limit);
            } else {
                const int q = pending.size++;
                pending.x[q] = bx[v][i];
                pending.y[q] = by[v][i];
                pending.cr[q] = bc[v][i];
                pending.pix[q] = pix;
            }
        }
    }
}

template <bool kJulia, bool kMagnitudes, typename Count>
void CountPart(const RowParams& p, int colBegin, int colEnd, Count* counts, double* magnitudes) {
    const int passes = std::min<int>(kSweepPasses, p.limit);
    Pending pending;
    for (int c = colBegin; c < colEnd; c += Pending::kMax) {
        // Each segment's orbits start after a look.
        if (StopSeen(p, 0)) return;
        const int count = std::min(Pending::kMax, colEnd - c);
        Sweep<kJulia, kMagnitudes, Count>(p, c, count, c - colBegin, passes, counts, magnitudes, pending);
        if (pending.size > 0 && !RowCounter<kJulia, kMagnitudes, Count>(p, pending, counts, magnitudes).Run()) return;
    }
}

template <typename Count>
void CountRowOf(const RowParams& p, int colBegin, int colEnd, Count* counts, double* magnitudes) {
    if (colEnd <= colBegin) return;
    if (p.limit <= 0) {
        for (int i = 0; i < colEnd - colBegin; ++i) counts[i] = 0;
        if (magnitudes) {
            for (int i = 0; i < colEnd - colBegin; ++i) magnitudes[i] = 0;
        }
        return;
    }
    // Without magnitudes the counting code is exactly what it was: the
    // magnitude work is compiled in only where it is asked for.
    if (p.julia) {
        if (magnitudes) {
            CountPart<true, true, Count>(p, colBegin, colEnd, counts, magnitudes);
        } else {
            CountPart<true, false, Count>(p, colBegin, colEnd, counts, nullptr);
        }
    } else {
        if (magnitudes) {
            CountPart<false, true, Count>(p, colBegin, colEnd, counts, magnitudes);
        } else {
            CountPart<false, false, Count>(p, colBegin, colEnd, counts, nullptr);
        }
    }
}

void CountRowImpl(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts, double* magnitudes) {
    CountRowOf(p, colBegin, colEnd, counts, magnitudes);
}

void CountRowImpl32(const RowParams& p, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes) {
    CountRowOf(p, colBegin, colEnd, counts, magnitudes);
}

}  // namespace HWY_NAMESPACE
}  // namespace veltrin
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace veltrin {

HWY_EXPORT(CountRowImpl);
HWY_EXPORT(CountRowImpl32);

namespace detail {
std::atomic<StopLookHook> gStopLookHook{nullptr};
}  // namespace detail

void SetStopLookHook(StopLookHook hook) { detail::gStopLookHook.store(hook); }

void CountRow(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts) {
    HWY_DYNAMIC_DISPATCH(CountRowImpl)(p, colBegin, colEnd, counts, nullptr);
}

void CountRow(const RowParams& p, int colBegin, int colEnd, std::int16_t* counts, double* magnitudes) {
    HWY_DYNAMIC_DISPATCH(CountRowImpl)(p, colBegin, colEnd, counts, magnitudes);
}

void CountRow(const RowParams& p, int colBegin, int colEnd, std::int32_t* counts) {
    HWY_DYNAMIC_DISPATCH(CountRowImpl32)(p, colBegin, colEnd, counts, nullptr);
}

void CountRow(const RowParams& p, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes) {
    HWY_DYNAMIC_DISPATCH(CountRowImpl32)(p, colBegin, colEnd, counts, magnitudes);
}

}  // namespace veltrin
#endif  // HWY_ONCE

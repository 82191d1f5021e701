#pragma once

// The per-point loop of the deep counts, for the two files that run it: the
// counts (CountPoints.cpp) and the counts with the derivative
// (CountDerivatives.cpp). Kept apart so that the derivative's instantiations
// do not take the inlining the counts' own loop needs.

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "deep/BlaTable.h"
#include "deep/FloatExp.h"
#include "deep/Point.h"
#include "deep/Reference.h"

namespace veltrin::deep {

namespace {

constexpr double kEscape = 100000.0;  // the kernels' escape bound
// Differences above 2^-890 are held in plain doubles even in a deep view;
// below 2^-900 they take the extended exponent (the gap keeps a difference
// near the edge from switching at every step).
constexpr std::int64_t kUpExp = -890;
constexpr double kDownBelow = 0x1p-900;
// Points whose orbits' spacing goes below 2^-900 hold their differences with
// an extended exponent; above it, doubles never lose a bit to underflow.
constexpr std::int64_t kExtendedBelowExp = -900;
// Values below this are held as 0 in doubles.
constexpr double kFlush = 0x1p-1000;

double Flushed(double v) { return std::fabs(v) < kFlush ? 0.0 : v; }

// The largest step at m that the predicate accepts, or nullptr. A step of
// 2^k iterations starts where m - first is a multiple of 2^k; at one m the
// radii shrink as the steps grow, so the first accepted is the largest.
template <class Pred>
const BlaStep* FindStep(const BlaLevels* t, std::int64_t m, Pred ok) {
    if (!t || m < t->first || t->levels.empty()) return nullptr;
    const std::int64_t j = m - t->first;
    const int top = t->Top();
    int k = j == 0 ? top : std::min(std::countr_zero(static_cast<std::uint64_t>(j)), top);
    for (; k >= t->lowest; --k) {
        const std::vector<BlaStep>& level = t->levels[static_cast<std::size_t>(k - t->lowest)];
        const std::size_t idx = static_cast<std::size_t>(j >> k);
        if (idx < level.size() && ok(level[idx])) return &level[idx];
    }
    return nullptr;
}

// Whether a step of the table may start at m: none starts where m - first
// is not a multiple of the lowest level's length.
inline bool Aligned(const BlaLevels* t, std::int64_t m) {
    return t && m >= t->first && ((m - t->first) & ((std::int64_t{1} << t->lowest) - 1)) == 0;
}

// Whether |(wx, wy)| < |(zx, zy)|, without the squares underflowing.
inline bool SmallerD(double wx, double wy, double zx, double zy) {
    if (std::max(std::fabs(zx), std::fabs(zy)) < 0x1p-450) {
        constexpr double k = 0x1p600;
        wx *= k;
        wy *= k;
        zx *= k;
        zy *= k;
    }
    return wx * wx + wy * wy < zx * zx + zy * zy;
}

inline bool InsideD(double zx, double zy, double r) {
    return std::max(std::fabs(zx), std::fabs(zy)) * 1.4142135623730951 < r;
}

// No step from Z_m has a radius above 2^-53 |Z_m|: a difference beyond it
// (with a margin for the radii's own rounding) needs no look-up.
inline bool MayStepD(const Orbit& o, std::size_t m, double zx, double zy) {
    return std::max(std::fabs(zx), std::fabs(zy)) * 1.4142135623730951 <
           0x1.00001p-53 * (std::fabs(o.x[m]) + std::fabs(o.y[m]));
}

// Whether a point's count ends here at the limit: the limit reached, or a
// cancel seen; the flag is read every 65536 steps only, off the hot path.
inline bool EndsAtLimit(std::int64_t n, std::int64_t limit, std::uint32_t poll, const std::atomic<bool>* cancel) {
    return n >= limit || ((poll & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed));
}

// The number types a point's difference z from the reference is held in.
// Each gives the loop the same few operations: the start, Z_m + z with its
// doubles for the escape test, whether and how to rebase, a table step's
// radius test and its application, and the exact step
// z <- (2 Z_m + z) z (+ dc).

// Plain doubles: views whose differences stay normal doubles.
struct DoubleZ {
    struct Dc {
        double x, y;
    };
    struct Sum {};  // Z_m + z is (wx, wy) itself
    double x = 0, y = 0;

    static Dc DcOf(double dx, double dy) { return {dx, dy}; }
    static DoubleZ Start(const Dc& dc, bool julia) { return julia ? DoubleZ{dc.x, dc.y} : DoubleZ{}; }
    Sum Plus(const Orbit& o, std::size_t m, double& wx, double& wy) const {
        wx = o.x[m] + x;
        wy = o.y[m] + y;
        return {};
    }
    bool Smaller(const Sum&, double wx, double wy) const { return SmallerD(wx, wy, x, y); }
    void Rebase(const Orbit&, std::size_t, const Sum&, double wx, double wy) {
        x = wx;
        y = wy;
    }
    bool MayStep(const Orbit& o, std::size_t m) const { return MayStepD(o, m, x, y); }
    bool Inside(const BlaStep& s) const { return InsideD(x, y, s.rd) && s.FitsDoubles(); }
    template <bool kJulia>
    void Apply(const BlaStep& b, const Dc& dc) {
        double ax, ay;
        ToDouble(b.A(), ax, ay);
        double nx = ax * x - ay * y, ny = ax * y + ay * x;
        if constexpr (!kJulia) {
            double bx, by;
            ToDouble(b.B(), bx, by);
            nx += bx * dc.x - by * dc.y;
            ny += bx * dc.y + by * dc.x;
        }
        x = nx;
        y = ny;
    }
    template <bool kJulia>
    void Step(const Orbit& o, std::size_t m, const Dc& dc) {
        const double tx = 2 * o.x[m] + x, ty = 2 * o.y[m] + y;
        double nx = tx * x - ty * y, ny = tx * y + ty * x;
        if constexpr (!kJulia) {
            nx += dc.x;
            ny += dc.y;
        }
        x = nx;
        y = ny;
    }
};

// The extended exponent: a difference is held in doubles while it is large
// enough (above 2^-890) and as a CE below 2^-900.
struct ExtendedZ {
    struct Dc {
        CE e;
        double x, y;  // flushed to 0 below 2^-1000
    };
    struct Sum {
        CE e;  // Z_m + z, when z is held as a CE
    };
    bool big = false;
    double x = 0, y = 0;
    CE e;

    static Dc DcOf(const CE& dc) {
        Dc d{dc, 0, 0};
        ToDouble(dc, d.x, d.y);
        d.x = Flushed(d.x);
        d.y = Flushed(d.y);
        return d;
    }
    void Set(const CE& v) {
        if (v.e >= kUpExp) {
            ToDouble(v, x, y);
            big = true;
        } else {
            e = v;
            big = false;
        }
    }
    static ExtendedZ Start(const Dc& dc, bool julia) {
        ExtendedZ z;
        z.Set(julia ? dc.e : CE{});
        return z;
    }
    Sum Plus(const Orbit& o, std::size_t m, double& wx, double& wy) const {
        if (big) {
            wx = o.x[m] + x;
            wy = o.y[m] + y;
            return {};
        }
        Sum w{Add(o.fe[m], e)};
        ToDouble(w.e, wx, wy);
        return w;
    }
    bool Smaller(const Sum& w, double wx, double wy) const {
        return big ? SmallerD(wx, wy, x, y) : deep::Smaller(w.e, e);
    }
    void Rebase(const Orbit& o, std::size_t m, const Sum& w, double, double) {
        Set(big ? Add(o.fe[m], FromDouble(x, y)) : w.e);
    }
    bool MayStep(const Orbit& o, std::size_t m) const { return !big || MayStepD(o, m, x, y); }
    bool Inside(const BlaStep& s) const { return big ? InsideD(x, y, s.rd) : deep::Inside(e, s.R()); }
    template <bool kJulia>
    void Apply(const BlaStep& b, const Dc& dc) {
        CE v = Mul(b.A(), big ? FromDouble(x, y) : e);
        if constexpr (!kJulia) v = Add(v, Mul(b.B(), dc.e));
        Set(v);
    }
    template <bool kJulia>
    void Step(const Orbit& o, std::size_t m, const Dc& dc) {
        if (big) {
            const double tx = 2 * o.x[m] + x, ty = 2 * o.y[m] + y;
            double nx = tx * x - ty * y, ny = tx * y + ty * x;
            if constexpr (!kJulia) {
                nx += dc.x;
                ny += dc.y;
            }
            if (std::max(std::fabs(nx), std::fabs(ny)) >= kDownBelow) {
                x = nx;
                y = ny;
                return;
            }
            // Too small for doubles: the step again, exactly, as a CE.
            e = FromDouble(x, y);
        }
        CE v = Mul(Add(Scale2(o.fe[m]), e), e);
        if constexpr (!kJulia) v = Add(v, dc.e);
        Set(v);
    }
};

struct Counter {
    const Orbit& crit;
    const Orbit& centre;
    const BlaLevels* critSteps;    // null: no steps
    const BlaLevels* centreSteps;
    std::int64_t limit_;

    // The count of one point, its difference held in Z (DoubleZ or ExtendedZ).
    template <class Z, bool kJulia>
    std::int32_t Count(const typename Z::Dc& dcIn, bool approx, double& mag, std::int64_t& steps,
                       const std::atomic<bool>* cancel) const {
        const Orbit* o = kJulia ? &centre : &crit;
        // Locals, so that no store of the loop (a CE's exponent is an
        // integer like the step count) can alias them.
        const typename Z::Dc dc = dcIn;
        std::int64_t taken = 0;
        const std::int64_t limit = limit_;
        const BlaLevels* t = kJulia ? centreSteps : critSteps;
        Z z = Z::Start(dc, kJulia);
        std::int64_t m = 0, n = 0;
        for (std::uint32_t poll = 1;; ++poll) {
            if (EndsAtLimit(n, limit, poll, cancel)) {
                steps += taken;
                return static_cast<std::int32_t>(limit);
            }
            double wx, wy;
            const typename Z::Sum w = z.Plus(*o, static_cast<std::size_t>(m), wx, wy);
            const double test = kJulia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
            if (!(test < kEscape)) {
                mag = wx * wx + wy * wy;
                steps += taken;
                return static_cast<std::int32_t>(n);
            }
            if (m == o->len || z.Smaller(w, wx, wy)) {
                z.Rebase(*o, static_cast<std::size_t>(m), w, wx, wy);
                o = &crit;
                t = critSteps;
                m = 0;
            }
            if (approx && Aligned(t, m) && z.MayStep(*o, static_cast<std::size_t>(m))) {
                const BlaStep* b =
                    FindStep(t, m, [&](const BlaStep& s) { return n + s.l <= limit && z.Inside(s); });
                if (b) {
                    z.template Apply<kJulia>(*b, dc);
                    m += b->l;
                    n += b->l;
                    ++taken;
                    continue;
                }
            }
            z.template Step<kJulia>(*o, static_cast<std::size_t>(m), dc);
            ++m;
            ++n;
            ++taken;
        }
    }
};

// Whether a point is counted with the extended exponent: its orbit's spacing
// goes below 2^-900 (and the reference holds the orbit that way).
bool ExtendedFor(const Reference& ref, const Point& p) {
    return ref.Extended() && static_cast<double>(p.h.e) + ref.Log2Shrink() < kExtendedBelowExp;
}

}  // namespace

// The points of CountPoints with the derivative channel (its entries NaN for
// points at the limit), on the per-point loop; adds the steps to taken.
void CountWithDerivatives(const Reference& ref, const BlaTable* table, std::span<const Point> points,
                          std::int32_t limit, std::int32_t* countOut, double* magOut, double* derivative,
                          std::int64_t& taken, const std::atomic<bool>* cancel);

}  // namespace veltrin::deep

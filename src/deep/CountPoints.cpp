#include "deep/CountPoints.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <vector>

#include "deep/DeepKernels.h"

namespace veltrin::deep {

double Log2Abs(const Point& p) {
    if (p.x == 0 && p.y == 0) return -std::numeric_limits<double>::infinity();
    return static_cast<double>(p.e) + 0.5 * std::log2(p.x * p.x + p.y * p.y);
}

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

// The largest step at m that the predicate accepts, or nullptr.
template <class Pred>
const Bla* FindStep(const BlaLevels* t, std::int64_t m, Pred ok) {
    if (!t || m < t->first || t->levels.empty()) return nullptr;
    const std::int64_t j = m - t->first;
    const int levels = static_cast<int>(t->levels.size());
    int k = j == 0 ? levels - 1 : std::min(std::countr_zero(static_cast<std::uint64_t>(j)), levels - 1);
    for (; k >= 0; --k) {
        const std::vector<Bla>& level = t->levels[static_cast<std::size_t>(k)];
        const std::size_t idx = static_cast<std::size_t>(j >> k);
        if (idx < level.size() && ok(level[idx])) return &level[idx];
    }
    return nullptr;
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

inline bool InsideD(double zx, double zy, const Radius& r) {
    return std::max(std::fabs(zx), std::fabs(zy)) * 1.4142135623730951 < r.d;
}

// Whether a point's count ends here at the limit: the limit reached, or a
// cancel seen; the flag is read every 65536 steps only, off the hot path.
inline bool EndsAtLimit(std::int64_t n, std::int64_t limit, std::uint32_t poll, const std::atomic<bool>* cancel) {
    return n >= limit || ((poll & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed));
}

struct Counter {
    const Orbit& crit;
    const Orbit& centre;
    const BlaLevels* critSteps;    // null: no steps
    const BlaLevels* centreSteps;
    std::int64_t limit;

    const BlaLevels* StepsOf(const Orbit* o) const { return o == &crit ? critSteps : centreSteps; }

    // Points whose differences stay normal doubles. With kDerivative, also
    // the derivative of the final z by the point times its scale h (dz/dc
    // from 0, d <- 2 z d + 1; dz/dz0 from 1 for a Julia set, d <- 2 z d),
    // carried with the full z = Z + z and through the bilinear steps
    // (d <- A d + B h), into deriv[0 .. 1].
    template <bool kJulia, bool kDerivative = false>
    std::int32_t CountDouble(double dcx, double dcy, bool approx, double& mag, std::int64_t& steps,
                             const std::atomic<bool>* cancel, double h = 0, double* deriv = nullptr) const {
        const Orbit* o = kJulia ? &centre : &crit;
        double zx = kJulia ? dcx : 0, zy = kJulia ? dcy : 0;
        double ddx = kJulia ? h : 0, ddy = 0;
        std::int64_t m = 0, n = 0;
        for (std::uint32_t poll = 1;; ++poll) {
            if (EndsAtLimit(n, limit, poll, cancel)) return static_cast<std::int32_t>(limit);
            double Zx = o->x[static_cast<std::size_t>(m)], Zy = o->y[static_cast<std::size_t>(m)];
            const double wx = Zx + zx, wy = Zy + zy;
            const double test = kJulia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
            if (!(test < kEscape)) {
                mag = wx * wx + wy * wy;
                if constexpr (kDerivative) {
                    deriv[0] = ddx;
                    deriv[1] = ddy;
                }
                return static_cast<std::int32_t>(n);
            }
            if (m == o->len || SmallerD(wx, wy, zx, zy)) {
                zx = wx;
                zy = wy;
                o = &crit;
                m = 0;
                Zx = Zy = 0;
            }
            if (approx) {
                const Bla* b = FindStep(StepsOf(o), m,
                                        [&](const Bla& s) { return n + s.l <= limit && InsideD(zx, zy, s.r); });
                if (b) {
                    double nx = b->ax * zx - b->ay * zy, ny = b->ax * zy + b->ay * zx;
                    if constexpr (!kJulia) {
                        nx += b->bx * dcx - b->by * dcy;
                        ny += b->bx * dcy + b->by * dcx;
                    }
                    if constexpr (kDerivative) {
                        double ex = b->ax * ddx - b->ay * ddy, ey = b->ax * ddy + b->ay * ddx;
                        if constexpr (!kJulia) {
                            ex += b->bx * h;
                            ey += b->by * h;
                        }
                        ddx = ex;
                        ddy = ey;
                    }
                    zx = nx;
                    zy = ny;
                    m += b->l;
                    n += b->l;
                    ++steps;
                    continue;
                }
            }
            if constexpr (kDerivative) {
                // wx, wy: the full z of this step, after any rebase.
                const double ex = 2 * (wx * ddx - wy * ddy) + (kJulia ? 0 : h);
                ddy = 2 * (wx * ddy + wy * ddx);
                ddx = ex;
            }
            const double tx = 2 * Zx + zx, ty = 2 * Zy + zy;
            double nx = tx * zx - ty * zy, ny = tx * zy + ty * zx;
            if constexpr (!kJulia) {
                nx += dcx;
                ny += dcy;
            }
            zx = nx;
            zy = ny;
            ++m;
            ++n;
            ++steps;
        }
    }

    // Points whose differences need the extended exponent: a difference is
    // held in doubles while it is large enough, and as a CE below that.
    // With kDerivative, the derivative as CountDouble carries it, held with
    // an extended exponent (its scale h is below 2^-900 here).
    template <bool kJulia, bool kDerivative = false>
    std::int32_t CountExtended(const CE& dc0, bool approx, double& mag, std::int64_t& steps,
                               const std::atomic<bool>* cancel, const CE& h = CE{}, double* deriv = nullptr) const {
        const Orbit* o = kJulia ? &centre : &crit;
        CE d = kJulia ? h : CE{};
        const CE dc = kJulia ? CE{} : dc0;
        double dcx = 0, dcy = 0;
        ToDouble(dc, dcx, dcy);
        dcx = Flushed(dcx);
        dcy = Flushed(dcy);
        bool big = false;
        double zx = 0, zy = 0;
        CE ze = kJulia ? dc0 : CE{};
        auto set = [&](const CE& v) {
            if (v.e >= kUpExp) {
                ToDouble(v, zx, zy);
                big = true;
            } else {
                ze = v;
                big = false;
            }
        };
        set(ze);
        std::int64_t m = 0, n = 0;
        for (std::uint32_t poll = 1;; ++poll) {
            if (EndsAtLimit(n, limit, poll, cancel)) return static_cast<std::int32_t>(limit);
            const std::size_t mi = static_cast<std::size_t>(m);
            double wx, wy;
            CE we;
            if (big) {
                wx = o->x[mi] + zx;
                wy = o->y[mi] + zy;
            } else {
                we = Add(o->fe[mi], ze);
                ToDouble(we, wx, wy);
            }
            const double test = kJulia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
            if (!(test < kEscape)) {
                mag = wx * wx + wy * wy;
                if constexpr (kDerivative) ToDouble(d, deriv[0], deriv[1]);
                return static_cast<std::int32_t>(n);
            }
            const bool rebase = m == o->len || (big ? SmallerD(wx, wy, zx, zy) : Smaller(we, ze));
            if (rebase) {
                if (big) we = Add(o->fe[mi], FromDouble(zx, zy));
                set(we);
                o = &crit;
                m = 0;
            }
            if (approx) {
                const Bla* b = FindStep(StepsOf(o), m, [&](const Bla& s) {
                    return n + s.l <= limit && (big ? InsideD(zx, zy, s.r) : Inside(ze, s.r));
                });
                if (b) {
                    const CE z = big ? FromDouble(zx, zy) : ze;
                    CE v = Mul(b->a, z);
                    if constexpr (!kJulia) v = Add(v, Mul(b->b, dc));
                    set(v);
                    if constexpr (kDerivative) {
                        d = Mul(b->a, d);
                        if constexpr (!kJulia) d = Add(d, Mul(b->b, h));
                    }
                    m += b->l;
                    n += b->l;
                    ++steps;
                    continue;
                }
            }
            if constexpr (kDerivative) {
                // The full z of this step: after a rebase it is z itself.
                double fx = wx, fy = wy;
                if (rebase) {
                    if (big) fx = zx, fy = zy;
                    else ToDouble(ze, fx, fy);
                }
                d = Mul(FromDouble(2 * fx, 2 * fy), d);
                if constexpr (!kJulia) d = Add(d, h);
            }
            const std::size_t at = static_cast<std::size_t>(m);
            bool exactStep = !big;
            if (big) {
                const double Zx = o->x[at], Zy = o->y[at];
                const double tx = 2 * Zx + zx, ty = 2 * Zy + zy;
                double nx = tx * zx - ty * zy, ny = tx * zy + ty * zx;
                if constexpr (!kJulia) {
                    nx += dcx;
                    ny += dcy;
                }
                if (std::max(std::fabs(nx), std::fabs(ny)) >= kDownBelow) {
                    zx = nx;
                    zy = ny;
                } else {
                    ze = FromDouble(zx, zy);
                    exactStep = true;
                }
            }
            if (exactStep) {
                CE v = Mul(Add(Scale2(o->fe[at]), ze), ze);
                if constexpr (!kJulia) v = Add(v, dc);
                set(v);
            }
            ++m;
            ++n;
            ++steps;
        }
    }
};

// Whether a point is counted with the extended exponent: its orbit's spacing
// goes below 2^-900 (and the reference holds the orbit that way).
bool ExtendedFor(const Reference& ref, const Point& p) {
    return ref.Extended() && static_cast<double>(p.h.e) + ref.Log2Shrink() < kExtendedBelowExp;
}

}  // namespace

void CountPoints(const Reference& ref, const BlaTable* table, std::span<const Point> points, std::int32_t limit,
                 const Channels& out, std::int64_t* steps, const std::atomic<bool>* cancel) {
    const bool julia = ref.Spec().julia;
    const std::size_t count = points.size();
    std::int64_t taken = 0;
    thread_local std::vector<std::int32_t> counts;
    thread_local std::vector<double> mags;
    std::int32_t* const countOut = out.count ? out.count : (counts.resize(count), counts.data());
    const bool wantMag = out.magnitude || out.smooth;
    double* const magOut = out.magnitude ? out.magnitude : (wantMag ? (mags.resize(count), mags.data()) : nullptr);
    // The derivative is carried by the scalar loops only.
    bool allDouble = table == nullptr && !out.derivative;
    for (std::size_t i = 0; allDouble && i < count; ++i) allDouble = !ExtendedFor(ref, points[i]);
    if (allDouble && count > 0) {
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
            // An offset beyond the table's |dc| takes no steps.
            const bool approx = table && !(Log2Abs(p) > table->Log2DcMax());
            double mag = 0;
            std::int32_t n;
            double* const d = out.derivative ? out.derivative + 2 * i : nullptr;
            if (d) d[0] = d[1] = std::numeric_limits<double>::quiet_NaN();
            if (ExtendedFor(ref, p)) {
                const CE dc = Normalize(p.x, p.y, p.e);
                if (d) {
                    const CE h = Normalize(p.h.m, 0, p.h.e);
                    n = julia ? counter.CountExtended<true, true>(dc, approx, mag, taken, cancel, h, d)
                              : counter.CountExtended<false, true>(dc, approx, mag, taken, cancel, h, d);
                } else {
                    n = julia ? counter.CountExtended<true>(dc, approx, mag, taken, cancel)
                              : counter.CountExtended<false>(dc, approx, mag, taken, cancel);
                }
            } else {
                const int e = static_cast<int>(p.e);
                const double dx = std::ldexp(p.x, e), dy = std::ldexp(p.y, e);
                if (d) {
                    const double h = std::ldexp(p.h.m, static_cast<int>(p.h.e));
                    n = julia ? counter.CountDouble<true, true>(dx, dy, approx, mag, taken, cancel, h, d)
                              : counter.CountDouble<false, true>(dx, dy, approx, mag, taken, cancel, h, d);
                } else {
                    n = julia ? counter.CountDouble<true>(dx, dy, approx, mag, taken, cancel)
                              : counter.CountDouble<false>(dx, dy, approx, mag, taken, cancel);
                }
            }
            countOut[i] = n;
            if (magOut) magOut[i] = mag;
            if (cancel && cancel->load(std::memory_order_relaxed)) break;
        }
    }
    if (out.smooth) {
        for (std::size_t i = 0; i < count; ++i) out.smooth[i] = SmoothFraction(countOut[i], magOut[i]);
    }
    if (steps) *steps += taken;
}

double SmoothMu(std::int32_t n, double magnitude) {
    // ln |z| = ln(|z|^2) / 2.
    const double mu = n + 1.0 - std::log2(0.5 * std::log(magnitude));
    if (!std::isfinite(mu)) return 0;
    return std::max(mu, 0.0);
}

}  // namespace veltrin::deep

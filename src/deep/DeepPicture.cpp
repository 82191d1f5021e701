#include "deep/DeepPicture.h"

#include <mpfr.h>

#include <algorithm>
#include <bit>
#include <chrono>
#include <cmath>
#include <limits>
#include <vector>

#include "deep/DeepKernels.h"
#include "deep/DeepMapping.h"
#include "deep/FloatExp.h"

namespace veltrin {

namespace deep {
namespace {

constexpr double kEscape = 100000.0;  // the kernels' escape bound
// Differences above 2^-890 are held in plain doubles even in a deep view;
// below 2^-900 they take the extended exponent (the gap keeps a difference
// near the edge from switching at every step).
constexpr std::int64_t kUpExp = -890;
constexpr double kDownBelow = 0x1p-900;
// Views whose pixel spacing is below 2^-900 hold their differences with
// an extended exponent; above it, doubles never lose a bit to underflow.
constexpr std::int64_t kExtendedBelowExp = -900;
// Values below this are held as 0 in the double copy of an orbit.
constexpr double kFlush = 0x1p-1000;
// Bilinear steps: a step z <- 2 Z z + dc is kept where |z| < 2^-53 |Z|, so
// its error z^2 stays below the rounding of the exact step.
constexpr double kLog2Epsilon = -53;
constexpr int kMaxLevels = 19;  // steps of up to 2^18 iterations
// Memory: an orbit holds at most 1 GiB; longer ones end there (the pixels
// rebase onto Z_0 with their own value and go on exactly, in doubles). Only
// orbits up to 2^21 iterations get a table (about 2 entries of 128 bytes per
// iteration); longer ones are taken one iteration at a time.
constexpr std::int64_t kOrbitBytes = std::int64_t{1} << 30;
constexpr std::int64_t kMaxTableOrbit = std::int64_t{1} << 21;
constexpr double kLog2NegInf = -std::numeric_limits<double>::infinity();

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

struct Bla {
    CE a, b;
    double ax = 0, ay = 0, bx = 0, by = 0;  // the same as doubles (shallow views)
    Radius r;
    double lr = kLog2NegInf;  // log2 of the radius
    std::int64_t l = 0;       // iterations it takes
};

// One reference orbit: Z_0 .. Z_len. A pixel that gets to m = len rebases
// onto the critical orbit's Z_0 = 0: the orbit ended at the limit, escaped,
// or came back within the view's radius of 0.
struct Orbit {
    std::vector<double> x, y;  // as doubles, 0 below kFlush
    std::vector<CE> fe;        // with the extended exponent (deep views)
    std::int64_t len = 0;
    std::int64_t first = 0;    // first m of the bilinear table
    std::vector<std::vector<Bla>> levels;
};

CE CEOf(const mpfr_t re, const mpfr_t im) {
    long er = 0, ei = 0;
    const double mr = mpfr_get_d_2exp(&er, re, MPFR_RNDN);
    const double mi = mpfr_get_d_2exp(&ei, im, MPFR_RNDN);
    if (mr == 0 && mi == 0) return {};
    if (mr == 0) return Normalize(0, mi, ei);
    if (mi == 0) return Normalize(mr, 0, er);
    const long e = std::max(er, ei);
    return Normalize(mr * Pow2(er - e), mi * Pow2(ei - e), e);
}

double Flushed(double v) { return std::fabs(v) < kFlush ? 0.0 : v; }

double Log2Sub(double a, double b) {
    if (b == kLog2NegInf) return a;
    if (!(b < a)) return kLog2NegInf;
    return a + std::log2(1 - std::exp2(b - a));
}

class Progress {
public:
    Progress(const std::function<void(DeepStage, double)>& f) : f_(f) {}
    void operator()(DeepStage stage, double fraction) {
        if (!f_) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(5) && fraction < 1) return;
        last_ = now;
        f_(stage, std::clamp(fraction, 0.0, 1.0));
    }

private:
    const std::function<void(DeepStage, double)>& f_;
    Clock::time_point last_{};
};

// The orbit from z0 under c at `bits` bits, stopped at the limit, at an
// escape, or at the first m > 0 where the view's disc, carried along the
// orbit to first order, holds 0 (or Z_m is within the view's radius of 0).
// False when cancelled.
bool ComputeOrbit(const mpfr_t cr, const mpfr_t ci, const mpfr_t z0r, const mpfr_t z0i, bool julia,
                  std::int64_t limit, double log2Radius, mpfr_prec_t bits, bool extended,
                  const std::atomic<bool>& cancel, Progress& progress, double from, double to, Orbit& o) {
    mpfr_t zr, zi, t1, t2, t3;
    mpfr_inits2(bits, zr, zi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    mpfr_set(zr, z0r, MPFR_RNDN);
    mpfr_set(zi, z0i, MPFR_RNDN);
    bool done = true;
    // d: the derivative of the orbit by c (Mandelbrot) or by its start
    // (Julia); the orbit of 0 has none (it starts at the critical point).
    const bool fromZero = mpfr_zero_p(z0r) && mpfr_zero_p(z0i);
    CE d = julia && !fromZero ? FromDouble(1, 0) : CE{};
    const CE derivativeOne = julia ? CE{} : FromDouble(1, 0);
    const std::int64_t perIteration = 2 * sizeof(double) + (extended ? sizeof(CE) : 0);
    const std::int64_t maxLength = kOrbitBytes / perIteration;
    o.x.reserve(static_cast<std::size_t>(std::min<std::int64_t>(limit, 1 << 16) + 1));
    o.y.reserve(o.x.capacity());
    for (std::int64_t n = 0;; ++n) {
        const double x = mpfr_get_d(zr, MPFR_RNDN), y = mpfr_get_d(zi, MPFR_RNDN);
        o.x.push_back(Flushed(x));
        o.y.push_back(Flushed(y));
        const CE c = CEOf(zr, zi);
        if (extended) o.fe.push_back(c);
        // The view's disc, carried to step n to first order, holds 0: the
        // pixels' orbits come back near 0 here (a minibrot's period).
        if (n > 0 && Log2Abs(c) < log2Radius + std::max(0.0, Log2Abs(d))) break;
        d = Add(Scale2(Mul(c, d)), derivativeOne);
        const double sum = julia ? std::fabs(x) + std::fabs(y) : x * x + y * y;
        if (!(sum < kEscape) || n >= limit || n >= maxLength) break;
        mpfr_sqr(t1, zr, MPFR_RNDN);
        mpfr_sqr(t2, zi, MPFR_RNDN);
        mpfr_mul(t3, zr, zi, MPFR_RNDN);
        mpfr_sub(zr, t1, t2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_mul_2ui(t3, t3, 1, MPFR_RNDN);
        mpfr_add(zi, t3, ci, MPFR_RNDN);
        if ((n & 63) == 63) {
            if (cancel.load(std::memory_order_relaxed)) {
                done = false;
                break;
            }
            // The orbit may end at the limit or where its memory does.
            const double longest = static_cast<double>(std::min(limit, maxLength));
            progress(DeepStage::Reference, from + (to - from) * static_cast<double>(n) / longest);
        }
    }
    o.len = static_cast<std::int64_t>(o.x.size()) - 1;
    mpfr_clears(zr, zi, t1, t2, t3, static_cast<mpfr_ptr>(nullptr));
    return done;
}

void Finish(Bla& b) {
    b.r = RadiusOfLog2(b.lr);
    ToDouble(b.a, b.ax, b.ay);
    ToDouble(b.b, b.bx, b.by);
}

// The bilinear steps of an orbit: level 0 is one step from each Z_m
// (m >= first), level k + 1 merges pairs of level k.
bool BuildTable(Orbit& o, bool julia, double log2DcMax, const std::atomic<bool>& cancel) {
    const std::int64_t count = o.len - o.first;
    if (count <= 0 || o.len > kMaxTableOrbit) return true;
    std::vector<Bla> level(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int64_t m = o.first + i;
        Bla& b = level[static_cast<std::size_t>(i)];
        const CE z = o.fe.empty() ? FromDouble(o.x[m], o.y[m]) : o.fe[m];
        b.a = Scale2(z);
        b.b = julia ? CE{} : FromDouble(1, 0);
        b.l = 1;
        const double lz = Log2Abs(z);
        // Near an escape the pixel's own test decides: no step skips it.
        b.lr = lz > 1 ? kLog2NegInf : lz + kLog2Epsilon;
        Finish(b);
    }
    o.levels.push_back(std::move(level));
    while (o.levels.back().size() > 1 && static_cast<int>(o.levels.size()) < kMaxLevels) {
        if (cancel.load(std::memory_order_relaxed)) return false;
        const std::vector<Bla>& below = o.levels.back();
        std::vector<Bla> up((below.size() + 1) / 2);
        for (std::size_t j = 0; j < up.size(); ++j) {
            const Bla& x = below[2 * j];
            if (2 * j + 1 >= below.size()) {
                up[j] = x;
                continue;
            }
            const Bla& y = below[2 * j + 1];
            Bla& b = up[j];
            b.a = Mul(y.a, x.a);
            b.b = Add(Mul(y.a, x.b), y.b);
            b.l = x.l + y.l;
            const double grown = Log2Abs(x.b) + log2DcMax;
            b.lr = std::min(x.lr, Log2Sub(y.lr, grown) - Log2Abs(x.a));
            Finish(b);
        }
        o.levels.push_back(std::move(up));
    }
    return true;
}

// The largest step at m that the predicate accepts, or nullptr.
template <class Pred>
const Bla* FindStep(const Orbit& o, std::int64_t m, Pred ok) {
    if (m < o.first || o.levels.empty()) return nullptr;
    const std::int64_t j = m - o.first;
    const int levels = static_cast<int>(o.levels.size());
    int k = j == 0 ? levels - 1 : std::min(std::countr_zero(static_cast<std::uint64_t>(j)), levels - 1);
    for (; k >= 0; --k) {
        const std::vector<Bla>& level = o.levels[static_cast<std::size_t>(k)];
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

class Picture final : public DeepPicture {
public:
    DeepJob job;
    Mapping map;
    bool extended = false;
    bool approx = true;
    // Mandelbrot: the one orbit, from 0 at the centre. Julia: `crit` is the
    // orbit of 0 and `centre` that of the view's centre.
    Orbit crit, centre;
    DeepStats stats;
    // Both orbits in one array for the SIMD loop (exact views in doubles).
    std::vector<double> laneX, laneY;
    LaneOrbits lanes;

    void PrepareLanes() {
        laneX = crit.x;
        laneY = crit.y;
        lanes.critLen = crit.len;
        if (job.julia) {
            lanes.centreBase = static_cast<std::int64_t>(laneX.size());
            lanes.centreLen = centre.len;
            laneX.insert(laneX.end(), centre.x.begin(), centre.x.end());
            laneY.insert(laneY.end(), centre.y.begin(), centre.y.end());
        }
        lanes.x = laneX.data();
        lanes.y = laneY.data();
        lanes.julia = job.julia;
        lanes.limit = job.limit;
    }

    void CountRow(int row, int colBegin, int colEnd, std::int32_t* counts, double* magnitudes, std::int64_t* steps,
                  const std::atomic<bool>* cancel) const override {
        const Rn53 oy = OffsetOf(map.s, row, job.height);
        if (!extended && !approx) {
            // Every iteration in doubles: the lanes of the SIMD loop.
            thread_local std::vector<double> dx, dy;
            const std::size_t n = static_cast<std::size_t>(std::max(0, colEnd - colBegin));
            dx.resize(n);
            dy.resize(n);
            const double y = std::ldexp(oy.m, static_cast<int>(oy.e));
            for (int col = colBegin; col < colEnd; ++col) {
                const Rn53 ox = OffsetOf(map.sx, col, job.width);
                dx[static_cast<std::size_t>(col - colBegin)] = std::ldexp(ox.m, static_cast<int>(ox.e));
                dy[static_cast<std::size_t>(col - colBegin)] = y;
            }
            std::int64_t taken = 0;
            CountExactRow(lanes, dx.data(), dy.data(), static_cast<int>(n), counts, magnitudes, &taken, cancel);
            if (steps) *steps += taken;
            return;
        }
        std::int64_t taken = 0;
        for (int col = colBegin; col < colEnd; ++col) {
            const Rn53 ox = OffsetOf(map.sx, col, job.width);
            double mag = 0;
            std::int32_t n;
            if (extended) {
                const std::int64_t e = std::max(ox.e, oy.e);
                const CE dc = Normalize(ox.m * Pow2(ox.e - e), oy.m * Pow2(oy.e - e), e);
                n = job.julia ? CountExtended<true>(dc, mag, taken, cancel) : CountExtended<false>(dc, mag, taken, cancel);
            } else {
                const double dx = std::ldexp(ox.m, static_cast<int>(ox.e));
                const double dy = std::ldexp(oy.m, static_cast<int>(oy.e));
                n = job.julia ? CountDouble<true>(dx, dy, mag, taken, cancel) : CountDouble<false>(dx, dy, mag, taken, cancel);
            }
            counts[col - colBegin] = n;
            if (magnitudes) magnitudes[col - colBegin] = mag;
            if (cancel && cancel->load(std::memory_order_relaxed)) break;
        }
        if (steps) *steps += taken;
    }
    const DeepJob& Job() const override { return job; }
    DeepStats Stats() const override { return stats; }

private:
    // Whether a pixel's count ends here at the limit: the limit reached, or a
    // cancel seen; the flag is read every 65536 steps only, off the hot path.
    static bool EndsAtLimit(std::int64_t n, std::int64_t limit, std::uint32_t poll,
                            const std::atomic<bool>* cancel) {
        return n >= limit || ((poll & 0xFFFF) == 0 && cancel && cancel->load(std::memory_order_relaxed));
    }

    // Views whose differences stay normal doubles.
    template <bool kJulia>
    std::int32_t CountDouble(double dcx, double dcy, double& mag, std::int64_t& steps,
                             const std::atomic<bool>* cancel) const {
        const Orbit* o = kJulia ? &centre : &crit;
        double zx = kJulia ? dcx : 0, zy = kJulia ? dcy : 0;
        const std::int64_t limit = job.limit;
        std::int64_t m = 0, n = 0;
        for (std::uint32_t poll = 1;; ++poll) {
            if (EndsAtLimit(n, limit, poll, cancel)) return static_cast<std::int32_t>(limit);
            double Zx = o->x[static_cast<std::size_t>(m)], Zy = o->y[static_cast<std::size_t>(m)];
            const double wx = Zx + zx, wy = Zy + zy;
            const double test = kJulia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
            if (!(test < kEscape)) {
                mag = wx * wx + wy * wy;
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
                const Bla* b = FindStep(*o, m, [&](const Bla& s) { return n + s.l <= limit && InsideD(zx, zy, s.r); });
                if (b) {
                    double nx = b->ax * zx - b->ay * zy, ny = b->ax * zy + b->ay * zx;
                    if constexpr (!kJulia) {
                        nx += b->bx * dcx - b->by * dcy;
                        ny += b->bx * dcy + b->by * dcx;
                    }
                    zx = nx;
                    zy = ny;
                    m += b->l;
                    n += b->l;
                    ++steps;
                    continue;
                }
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

    // Views whose differences need the extended exponent: a difference is
    // held in doubles while it is large enough, and as a CE below that.
    template <bool kJulia>
    std::int32_t CountExtended(const CE& dc0, double& mag, std::int64_t& steps,
                               const std::atomic<bool>* cancel) const {
        const Orbit* o = kJulia ? &centre : &crit;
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
        const std::int64_t limit = job.limit;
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
                const Bla* b = FindStep(*o, m, [&](const Bla& s) {
                    return n + s.l <= limit && (big ? InsideD(zx, zy, s.r) : Inside(ze, s.r));
                });
                if (b) {
                    const CE z = big ? FromDouble(zx, zy) : ze;
                    CE v = Mul(b->a, z);
                    if constexpr (!kJulia) v = Add(v, Mul(b->b, dc));
                    set(v);
                    m += b->l;
                    n += b->l;
                    ++steps;
                    continue;
                }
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

}  // namespace
}  // namespace deep

bool DeepSupported(const std::string& radius) {
    mpfr_t r, deepest;
    mpfr_inits2(64, r, deepest, static_cast<mpfr_ptr>(nullptr));
    const bool read = deep::ReadDecimal(r, radius);
    mpfr_set_str(deepest, ("1e" + std::to_string(kDeepestRadiusExponent)).c_str(), 10, MPFR_RNDN);
    const bool ok = read && mpfr_sgn(r) > 0 && mpfr_cmp(r, deepest) >= 0;
    mpfr_clears(r, deepest, static_cast<mpfr_ptr>(nullptr));
    return ok;
}

std::unique_ptr<const DeepPicture> PrepareDeep(const DeepJob& job, const std::atomic<bool>& cancel,
                                               const std::function<void(DeepStage, double)>& progressFn) {
    using namespace deep;
    if (job.limit < 1 || !DeepSupported(job.radius)) return nullptr;
    auto pic = std::make_unique<Picture>();
    pic->job = job;
    pic->approx = !job.exact;
    if (!MapOf(job, pic->map)) return nullptr;
    const Mapping& map = pic->map;
    pic->extended = map.s.e < kExtendedBelowExp;
    Progress progress(progressFn);
    progress(DeepStage::Reference, 0);

    const auto t0 = Clock::now();
    const mpfr_prec_t bits = map.bits;
    mpfr_t cr, ci, zr, zi, zero;
    mpfr_inits2(bits, cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
    mpfr_set_zero(zero, 1);
    bool ok = ReadDecimal(zr, job.re) && ReadDecimal(zi, job.im);
    if (job.julia) ok = ok && ReadConstant(job, cr, ci);
    if (ok) {
        if (job.julia) {
            // The centre's orbit starts at the centre plus c; the orbit of
            // 0 is where pixels rebase.
            mpfr_add(zr, zr, cr, MPFR_RNDN);
            mpfr_add(zi, zi, ci, MPFR_RNDN);
            ok = ComputeOrbit(cr, ci, zr, zi, true, job.limit, map.log2Radius, bits, pic->extended, cancel, progress,
                              0, 0.5, pic->centre) &&
                 ComputeOrbit(cr, ci, zero, zero, true, job.limit, map.log2Radius, bits, pic->extended, cancel,
                              progress, 0.5, 1, pic->crit);
        } else {
            ok = ComputeOrbit(zr, zi, zero, zero, false, job.limit, map.log2Radius, bits, pic->extended, cancel,
                              progress, 0, 1, pic->crit);
        }
    }
    mpfr_clears(cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
    if (!ok || cancel.load()) return nullptr;
    pic->stats.referenceIterations = pic->crit.len + (job.julia ? pic->centre.len : 0);
    pic->stats.referenceSeconds = Seconds(t0);
    progress(DeepStage::Reference, 1);

    const auto t1 = Clock::now();
    if (pic->approx) {
        progress(DeepStage::Table, 0);
        // The largest |dc| of the picture, for the growth of merged steps.
        const double hx = (job.width - 1) / 2.0 * map.sx.m * Pow2(map.sx.e - map.s.e);
        const double hy = (job.height - 1) / 2.0 * map.s.m;
        const double log2DcMax = static_cast<double>(map.s.e) + std::log2(std::hypot(hx, hy));
        pic->crit.first = 1;  // Z_0 = 0: no step from there is linear
        if (!BuildTable(pic->crit, job.julia, log2DcMax, cancel)) return nullptr;
        if (job.julia) {
            pic->centre.first = 0;
            progress(DeepStage::Table, 0.5);
            if (!BuildTable(pic->centre, true, log2DcMax, cancel)) return nullptr;
        }
        for (const Orbit* o : {&pic->crit, &pic->centre}) {
            for (const auto& level : o->levels) pic->stats.tableEntries += static_cast<std::int64_t>(level.size());
        }
        progress(DeepStage::Table, 1);
    }
    pic->stats.tableSeconds = Seconds(t1);
    if (cancel.load()) return nullptr;
    if (!pic->extended) pic->PrepareLanes();
    return pic;
}

}  // namespace veltrin

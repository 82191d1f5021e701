#include "deep/Reference.h"

#include <mpfr.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <tuple>

#include "deep/DeepMapping.h"
#include "deep/EscapeBound.h"

namespace veltrin::deep {

namespace {

// Values below this are held as 0 in the double copy of an orbit.
constexpr double kFlush = 0x1p-1000;
// What an orbit holds per iteration: its doubles, its extended values, and
// a Julia set's lane copy of the doubles.
std::int64_t BytesPerIteration(bool extended, bool julia) {
    return static_cast<std::int64_t>(2 * sizeof(double) + (extended ? sizeof(CE) : 0) +
                                     (julia ? 2 * sizeof(double) : 0));
}

std::int64_t Held(const Orbit& o) {
    return static_cast<std::int64_t>((o.x.capacity() + o.y.capacity()) * sizeof(double) +
                                     o.fe.capacity() * sizeof(CE));
}
// References at more bits than this keep their orbits with the extended
// exponent: their points' spacing is below 2^-900.
constexpr std::int64_t kExtendedAboveBits = 965;
constexpr double kLog2NegInf = -std::numeric_limits<double>::infinity();
// A Julia reference is computed again for a shrink of at most this many
// times the view's bits plus this many.
constexpr std::int64_t kMostBitsTimes = 4, kMostBitsPlus = 1024;

std::atomic<std::int64_t> orbitsComputed{0};

using Clock = std::chrono::steady_clock;

double Flushed(double v) { return std::fabs(v) < kFlush ? 0.0 : v; }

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

class Progress {
public:
    explicit Progress(const std::function<void(DeepStage, double)>& f) : f_(f) {}
    void operator()(double fraction) {
        if (!f_) return;
        const auto now = Clock::now();
        if (now - last_ < std::chrono::milliseconds(5) && fraction < 1) return;
        last_ = now;
        f_(DeepStage::Reference, std::clamp(fraction, 0.0, 1.0));
    }

private:
    const std::function<void(DeepStage, double)>& f_;
    Clock::time_point last_{};
};

// Orbits at this many bits and more take three squares, on three threads
// where the machine has four cores or more; below it two products cost less,
// and a square too little to outweigh the hand-overs on a busy machine.
constexpr mpfr_prec_t kThreadedFromBits = 6000;

// A square of the orbit computed beside the loop: the loop hands it its own
// copy of the number (in) and takes the square (out) back. A helper that is
// late (its thread not running) is never waited for: the loop squares the
// number itself, and leaves that helper alone until it has finished.
class Squarer {
public:
    explicit Squarer(mpfr_prec_t bits) {
        mpfr_inits2(bits, in_, out_, static_cast<mpfr_ptr>(nullptr));
        thread_ = std::thread([this] { Run(); });
    }
    ~Squarer() {
        slot_.store(kStop, std::memory_order_release);
        thread_.join();
        mpfr_clears(in_, out_, static_cast<mpfr_ptr>(nullptr));
    }
    Squarer(const Squarer&) = delete;
    Squarer& operator=(const Squarer&) = delete;

    // Whether it is free to take a number: it is not still on an old one.
    bool Free() const {
        const std::int64_t s = slot_.load(std::memory_order_acquire);
        return s == kIdle || Phase(s) == kDone || Phase(s) == kTaken;
    }
    // Its number, written only while it is free.
    mpfr_ptr In() { return in_; }
    void Post(std::int64_t n) { slot_.store(Pack(n, kPosted), std::memory_order_release); }
    // x^2 for the number posted as n: the helper's, or computed here when the
    // helper has not started it or does not finish within a few microseconds.
    mpfr_srcptr Square(std::int64_t n, mpfr_ptr own) {
        std::int64_t expect = Pack(n, kPosted);
        if (slot_.compare_exchange_strong(expect, Pack(n, kTaken), std::memory_order_acq_rel)) {
            mpfr_sqr(own, in_, MPFR_RNDN);
            return own;
        }
        for (int spin = 0; spin < kPatience; ++spin) {
            if (slot_.load(std::memory_order_acquire) == Pack(n, kDone)) return out_;
            Pause();
        }
        // It holds in_ still: square the loop's own copy.
        return nullptr;
    }

private:
    enum : std::int64_t { kPosted = 1, kTaken = 2, kWorking = 3, kDone = 4 };
    static constexpr std::int64_t kIdle = -1, kStop = -2;
    static constexpr int kPatience = 256;  // a few microseconds
    static std::int64_t Pack(std::int64_t n, std::int64_t phase) { return n * 8 + phase; }
    static std::int64_t Phase(std::int64_t s) { return s & 7; }
    static void Pause() {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

    void Run() {
        std::int64_t last = kIdle;
        for (int idle = 0;;) {
            std::int64_t s = slot_.load(std::memory_order_acquire);
            if (s == kStop) return;
            if (s != last && Phase(s) == kPosted &&
                slot_.compare_exchange_strong(s, s - kPosted + kWorking, std::memory_order_acq_rel)) {
                mpfr_sqr(out_, in_, MPFR_RNDN);
                // Unless the loop has ended meanwhile.
                std::int64_t working = s - kPosted + kWorking;
                last = s - kPosted + kDone;
                if (!slot_.compare_exchange_strong(working, last, std::memory_order_acq_rel)) return;
                idle = 0;
                continue;
            }
            // Spin while the loop is busy, then give the core away.
            if (++idle < (1 << 12)) {
                Pause();
            } else {
                std::this_thread::yield();
            }
        }
    }

    mpfr_t in_, out_;
    std::atomic<std::int64_t> slot_{kIdle};
    std::thread thread_;
};

// Whether |c| < 2^l, from the exponent alone where that decides it.
bool BelowLog2(const CE& c, double l) {
    if (IsZero(c)) return true;
    // |c| lies in [2^e, 2^(e + 1.5)).
    if (static_cast<double>(c.e) >= l) return false;
    if (static_cast<double>(c.e) + 1.5 < l) return true;
    return Log2Abs(c) < l;
}

// The orbit from z0 under c at `bits` bits, stopped at the limit, at an
// escape, or at the first m > 0 where the view's disc, carried along the
// orbit to first order, holds 0 (or Z_m is within the view's radius of 0).
// From 6,000 bits each step is x' = x^2 - y^2 + cx,
// y' = (x + y)^2 - x^2 - y^2 + cy: three squares, on three threads where the
// machine has four cores or more. False when cancelled.
// It holds at most maxLength + 1 values (a longer orbit ends there, its
// points rebase onto Z_0 with their own value and go on exactly: atShare);
// peak is raised to what it and `held` hold at once while it grows.
bool ComputeOrbit(const mpfr_t cr, const mpfr_t ci, const mpfr_t z0r, const mpfr_t z0i, bool julia,
                  std::int64_t limit, double log2Radius, mpfr_prec_t bits, bool extended,
                  const std::atomic<bool>& cancel, Progress& progress, double from, double to, Orbit& o,
                  std::int64_t maxLength, std::int64_t held, std::int64_t& peak, bool& atShare) {
    orbitsComputed.fetch_add(1, std::memory_order_relaxed);
    o = Orbit{};
    mpfr_t zr, zi, x2, y2, s2;
    mpfr_inits2(bits, zr, zi, x2, y2, s2, static_cast<mpfr_ptr>(nullptr));
    mpfr_set(zr, z0r, MPFR_RNDN);
    mpfr_set(zi, z0i, MPFR_RNDN);
    // A square costs about two thirds of a product at thousands of bits,
    // and as much at hundreds.
    const bool squares = bits >= kThreadedFromBits;
    const bool threaded = squares && std::thread::hardware_concurrency() >= 4;
    std::unique_ptr<Squarer> helpY, helpS;
    if (threaded) {
        helpY = std::make_unique<Squarer>(bits);
        helpS = std::make_unique<Squarer>(bits);
    }
    bool done = true;
    // d: the derivative of the orbit by c (Mandelbrot) or by its start
    // (Julia); the orbit of 0 has none (it starts at the critical point).
    const bool fromZero = mpfr_zero_p(z0r) && mpfr_zero_p(z0i);
    CE d = julia && !fromZero ? FromDouble(1, 0) : CE{};
    const CE derivativeOne = julia ? CE{} : FromDouble(1, 0);
    maxLength = std::max<std::int64_t>(maxLength, 1);
    // Doubling, up to the orbit's share: the old and the new arrays are held
    // together while it moves.
    const auto grow = [&](std::size_t to) {
        const std::int64_t before = Held(o);
        o.x.reserve(to);
        o.y.reserve(to);
        if (extended) o.fe.reserve(to);
        peak = std::max(peak, held + before + Held(o));
    };
    const auto longest = static_cast<std::size_t>(std::min(limit, maxLength) + 1);
    grow(std::min<std::size_t>(longest, (1 << 16) + 1));
    atShare = false;
    for (std::int64_t n = 0;; ++n) {
        if (o.x.size() == o.x.capacity()) grow(std::min(longest, 2 * o.x.capacity()));
        // The squares of Z_n start first; the bookkeeping of Z_n runs beside them.
        const bool postY = threaded && helpY->Free(), postS = threaded && helpS->Free();
        if (postY) {
            mpfr_set(helpY->In(), zi, MPFR_RNDN);
            helpY->Post(n);
        }
        if (postS) {
            mpfr_add(helpS->In(), zr, zi, MPFR_RNDN);
            helpS->Post(n);
        }
        const CE c = CEOf(zr, zi);
        // Each part rounded once: its mantissa is, and the scalings are exact
        // down to where the doubles flush to 0.
        double x = 0, y = 0;
        ToDouble(c, x, y);
        o.x.push_back(Flushed(x));
        o.y.push_back(Flushed(y));
        if (extended) o.fe.push_back(c);
        // The view's disc, carried to step n to first order, holds 0: the
        // pixels' orbits come back near 0 here (a minibrot's period).
        const double ld = IsZero(d) || d.e < -2 ? 0.0 : std::max(0.0, Log2Abs(d));
        const bool stop = n > 0 && BelowLog2(c, log2Radius + ld);
        const double sum = julia ? std::fabs(x) + std::fabs(y) : x * x + y * y;
        // (A helper's square still under way ends with its thread.)
        if (stop || !(sum < kEscapeBound) || n >= limit) break;
        if (n >= maxLength) {
            atShare = true;
            break;
        }
        d = Add(Scale2(Mul(c, d)), derivativeOne);
        if (!squares) {
            // Fewer numbers: x' = (x + y)(x - y) + cx, y' = 2 x y + cy.
            mpfr_add(s2, zr, zi, MPFR_RNDN);
            mpfr_sub(y2, zr, zi, MPFR_RNDN);
            mpfr_mul(x2, zr, zi, MPFR_RNDN);
            mpfr_mul(zr, s2, y2, MPFR_RNDN);
            mpfr_add(zr, zr, cr, MPFR_RNDN);
            mpfr_mul_2ui(x2, x2, 1, MPFR_RNDN);
            mpfr_add(zi, x2, ci, MPFR_RNDN);
        } else {
            mpfr_sqr(x2, zr, MPFR_RNDN);
            mpfr_srcptr yy = postY ? helpY->Square(n, y2) : nullptr;
            if (!yy) {
                mpfr_sqr(y2, zi, MPFR_RNDN);
                yy = y2;
            }
            mpfr_srcptr ss = postS ? helpS->Square(n, s2) : nullptr;
            if (!ss) {
                mpfr_add(s2, zr, zi, MPFR_RNDN);
                mpfr_sqr(s2, s2, MPFR_RNDN);
                ss = s2;
            }
            mpfr_sub(zr, x2, yy, MPFR_RNDN);
            mpfr_add(zr, zr, cr, MPFR_RNDN);
            mpfr_add(x2, x2, yy, MPFR_RNDN);
            mpfr_sub(zi, ss, x2, MPFR_RNDN);
            mpfr_add(zi, zi, ci, MPFR_RNDN);
        }
        if ((n & 63) == 63) {
            if (cancel.load(std::memory_order_relaxed)) {
                done = false;
                break;
            }
            // The orbit may end at the limit or where its memory does.
            progress(from + (to - from) * static_cast<double>(n) / static_cast<double>(longest - 1));
        }
    }
    o.len = static_cast<std::int64_t>(o.x.size()) - 1;
    helpY.reset();
    helpS.reset();
    mpfr_clears(zr, zi, x2, y2, s2, static_cast<mpfr_ptr>(nullptr));
    return done;
}

double Log2AbsAt(const Orbit& o, std::int64_t m) {
    const std::size_t i = static_cast<std::size_t>(m);
    if (!o.fe.empty()) return Log2Abs(o.fe[i]);
    const double x = o.x[i], y = o.y[i];
    // A value flushed to 0 counts as 0: that can only make the shrink larger.
    return x == 0 && y == 0 ? kLog2NegInf : 0.5 * std::log2(x * x + y * y);
}

// log2(2^a + 2^b).
double Log2Sum(double a, double b) {
    if (a < b) std::swap(a, b);
    if (b == kLog2NegInf) return a;
    return a + std::log2(1 + std::exp2(b - a));
}

// How much closer than their spacing neighbouring points of a Julia view
// come to each other, in log2 (0 or below). A point's orbit moves with
// z <- z^2 + c: its spacing is multiplied by 2 |z|, which near 0 is the
// larger of |Z_m| and the spread of the view's disc around Z_m (whose own
// radius r goes to 2 |Z_m| r + r^2). The points follow the centre's orbit,
// then the critical one each time they rebase onto its Z_0 = 0.
double JuliaShrink(const Orbit& centre, const Orbit& crit, std::int64_t limit, double log2Radius) {
    double lr = log2Radius + 1;  // the disc holds the picture's corners
    double ls = 0, least = 0;
    const Orbit* o = &centre;
    std::int64_t m = 0;
    // Tracked while the disc stays small; once it spreads to the order of
    // 1 its points part ways and their spacing only grows.
    for (std::int64_t n = 0; n < limit && lr < -8; ++n) {
        if (m == o->len) {
            const bool escaped = o == &crit && o->len < limit && Log2AbsAt(*o, m) > 1;
            if (escaped || crit.len == 0) break;
            o = &crit;
            m = 0;
        }
        const double lz = m == 0 && o == &crit ? kLog2NegInf : Log2AbsAt(*o, m);
        ls += 1 + std::max(lz, lr);
        lr = Log2Sum(1 + lz + lr, 2 * lr);
        least = std::min(least, ls);
        ++m;
    }
    return least;
}

}  // namespace

bool ReferenceSpec::SamePlace(const ReferenceSpec& o) const {
    if (julia != o.julia || re != o.re || im != o.im) return false;
    if (!julia) return true;
    if (cre != o.cre || cim != o.cim) return false;
    // Written constants are their texts; the doubles matter only without them.
    return !cre.empty() || !cim.empty() || (cx == o.cx && cy == o.cy);
}

bool Reference::Serves(const ReferenceSpec& view) const {
    return spec_.SamePlace(view) && spec_.bits >= view.bits && spec_.limit >= view.limit &&
           spec_.log2StopRadius <= view.log2StopRadius;
}

std::shared_ptr<const Reference> ComputeReference(const ReferenceSpec& req, const std::atomic<bool>& cancel,
                                                  const std::function<void(DeepStage, double)>& progressFn) {
    if (req.limit < 1) return nullptr;
    const auto t0 = Clock::now();
    Progress progress(progressFn);
    progress(0);
    auto ref = std::make_shared<Reference>();
    ref->spec_ = req;
    // The precision follows the orbit's closest approach to 0: where the
    // points' orbits come closer together than the view's spacing, the
    // orbit is computed again at the bits that spacing needs.
    mpfr_prec_t bits = static_cast<mpfr_prec_t>(std::max<std::int64_t>(req.bits, 64));
    for (int pass = 0;; ++pass) {
        const bool extended = bits > kExtendedAboveBits;
        // The orbits and their lane copy take at most half the picture's
        // memory; a Julia set's centre orbit at most half of that.
        const std::int64_t share = std::max<std::int64_t>(req.maxBytes, 0) / 2;
        const std::int64_t iterations = share / BytesPerIteration(extended, req.julia);
        ref->centre_ = Orbit{};
        ref->crit_ = Orbit{};
        bool centreAtShare = false, critAtShare = false;
        mpfr_t cr, ci, zr, zi, zero;
        mpfr_inits2(bits, cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
        mpfr_set_zero(zero, 1);
        bool ok = ReadDecimal(zr, req.re) && ReadDecimal(zi, req.im);
        if (req.julia) {
            ok = ok && ReadConstant(req.cre, req.cim, req.cx, req.cy, cr, ci);
        }
        if (ok) {
            if (req.julia) {
                // The centre's orbit starts at the centre plus c; the orbit
                // of 0 is where points rebase.
                mpfr_add(zr, zr, cr, MPFR_RNDN);
                mpfr_add(zi, zi, ci, MPFR_RNDN);
                ok = ComputeOrbit(cr, ci, zr, zi, true, req.limit, req.log2StopRadius, bits, extended, cancel,
                                  progress, 0, 0.5, ref->centre_, iterations / 2 - 1, 0, ref->peakBytes_,
                                  centreAtShare) &&
                     ComputeOrbit(cr, ci, zero, zero, true, req.limit, req.log2StopRadius, bits, extended, cancel,
                                  progress, 0.5, 1, ref->crit_, iterations - (ref->centre_.len + 1) - 1,
                                  Held(ref->centre_), ref->peakBytes_, critAtShare);
            } else {
                ok = ComputeOrbit(zr, zi, zero, zero, false, req.limit, req.log2StopRadius, bits, extended,
                                  cancel, progress, 0, 1, ref->crit_, iterations - 1, 0, ref->peakBytes_,
                                  critAtShare);
            }
        }
        mpfr_clears(cr, ci, zr, zi, zero, static_cast<mpfr_ptr>(nullptr));
        if (!ok || cancel.load()) return nullptr;
        ref->bits_ = bits;
        ref->endedAtShare_ = centreAtShare || critAtShare;
        // Mandelbrot points' spacing never shrinks below the view's: the +dc
        // of every step keeps it.
        if (!req.julia) break;
        ref->log2Shrink_ = JuliaShrink(ref->centre_, ref->crit_, req.limit, req.log2StopRadius);
        // Inside a Julia set the points' spacing shrinks at every step of an
        // attracting cycle, without end (by billions of bits at a limit of
        // 10^8): no bits would be enough, and such points reach the limit
        // whatever the bits, so the orbits stay as they are.
        const double more = std::ceil(-ref->log2Shrink_);
        if (!(more <= static_cast<double>(kMostBitsTimes * req.bits + kMostBitsPlus))) break;
        const std::int64_t need = req.bits + static_cast<std::int64_t>(more);
        if (need <= bits || pass == 3) break;
        bits = static_cast<mpfr_prec_t>(need);
    }
    JoinLanes(*ref);
    ref->peakBytes_ = std::max(ref->peakBytes_, ref->Bytes());
    ref->seconds_ = std::chrono::duration<double>(Clock::now() - t0).count();
    progress(1);
    return ref;
}

void JoinLanes(Reference& ref) {
    if (!ref.spec_.julia) return;
    // Sized once: no doubling beside the orbits.
    for (auto [lane, a, b] : {std::tuple{&ref.laneX_, &ref.crit_.x, &ref.centre_.x},
                              std::tuple{&ref.laneY_, &ref.crit_.y, &ref.centre_.y}}) {
        lane->clear();
        lane->reserve(a->size() + b->size());
        lane->insert(lane->end(), a->begin(), a->end());
        lane->insert(lane->end(), b->begin(), b->end());
    }
}

std::int64_t Reference::Bytes() const {
    return Held(crit_) + Held(centre_) +
           static_cast<std::int64_t>((laneX_.capacity() + laneY_.capacity()) * sizeof(double));
}

std::shared_ptr<const Reference> RestoreReference(const ReferenceSpec& req, std::int64_t bits, double log2Shrink,
                                                  Orbit crit, Orbit centre) {
    auto ref = std::make_shared<Reference>();
    ref->spec_ = req;
    ref->bits_ = bits;
    ref->log2Shrink_ = log2Shrink;
    ref->crit_ = std::move(crit);
    ref->centre_ = std::move(centre);
    JoinLanes(*ref);
    return ref;
}

std::int64_t OrbitsComputed() { return orbitsComputed.load(); }

std::shared_ptr<const Reference> ReferenceCache::Find(const ReferenceSpec& view) const {
    const std::lock_guard lock(mutex_);
    const auto it = std::find_if(kept_.begin(), kept_.end(), [&](const auto& r) { return r->Serves(view); });
    if (it == kept_.end()) return nullptr;
    std::rotate(kept_.begin(), it, it + 1);
    return kept_.front();
}

std::int64_t ReferenceCache::Bytes() const {
    const std::lock_guard lock(mutex_);
    std::int64_t n = 0;
    for (const auto& r : kept_) n += r->Bytes();
    return n;
}

void ReferenceCache::Keep(std::shared_ptr<const Reference> ref) {
    if (!ref) return;
    const std::lock_guard lock(mutex_);
    // One that serves everything the new one does is replaced by it.
    std::erase_if(kept_, [&](const auto& r) { return ref->Serves(r->Req()); });
    kept_.insert(kept_.begin(), std::move(ref));
    if (kept_.size() > capacity_) kept_.resize(capacity_);
    // The least recently used go first; one larger than the whole is not kept.
    std::int64_t total = 0;
    std::size_t keep = 0;
    for (; keep < kept_.size() && total + kept_[keep]->Bytes() <= maxBytes_; ++keep) total += kept_[keep]->Bytes();
    kept_.resize(keep);
}

std::shared_ptr<const Reference> ReferenceCache::Obtain(const ReferenceSpec& view, const std::atomic<bool>& cancel,
                                                        const std::function<void(DeepStage, double)>& progress) {
    if (auto r = Find(view)) return r;
    auto r = ComputeReference(view, cancel, progress);
    Keep(r);
    return r;
}

}  // namespace veltrin::deep

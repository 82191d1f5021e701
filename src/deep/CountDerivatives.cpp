// The deep counts with the derivative, for distance estimation.
#include <type_traits>

#include "deep/CountLoop.h"
#include "deep/DerivativeStep.h"

namespace veltrin::deep {

namespace {

// The derivative of the final z by the point, times its scale h (dz/dc from
// 0, d <- 2 z d + 1; dz/dz0 from 1 for a Julia set, d <- 2 z d), carried
// with the full z = Z_m + z and through the table's steps (d <- A d + B h).

// In doubles: points whose scale h is a normal double.
struct DoubleDerivative {
    using H = double;
    double x = 0, y = 0;
    static DoubleDerivative Start(H h, bool julia) { return julia ? DoubleDerivative{h, 0} : DoubleDerivative{}; }
    void Iterate(double wx, double wy, H h, bool julia) {
        const double nx = 2 * (wx * x - wy * y) + (julia ? 0 : h);
        y = 2 * (wx * y + wy * x);
        x = nx;
    }
    void Apply(const BlaStep& b, H h, bool julia) { StepDerivative(b, h, julia, x, y); }
    void Write(double* d) const {
        d[0] = x;
        d[1] = y;
    }
};

// With the extended exponent: points whose scale h is below 2^-900.
struct ExtendedDerivative {
    using H = CE;
    CE d;
    static ExtendedDerivative Start(const H& h, bool julia) { return julia ? ExtendedDerivative{h} : ExtendedDerivative{}; }
    // w: the full z with its own exponent. Near a deep period's return z
    // passes below the doubles' range, and its doubles (0) would wipe d.
    void Iterate(const CE& w, const H& h, bool julia) {
        d = Mul(Scale2(w), d);
        if (!julia) d = Add(d, h);
    }
    void Apply(const BlaStep& b, const H& h, bool julia) {
        d = Mul(b.A(), d);
        if (!julia) d = Add(d, Mul(b.B(), h));
    }
    void Write(double* out) const { ToDouble(d, out[0], out[1]); }
};

// Counter::Count with the derivative D, written to deriv.
template <class Z, bool kJulia, class D>
std::int32_t CountWithDerivative(const Counter& c, const typename Z::Dc& dcIn, bool approx, double& mag,
                                 std::int64_t& steps, const std::atomic<bool>* cancel, const typename D::H& h,
                                 double* deriv) {
    D d = D::Start(h, kJulia);
    const Orbit* o = kJulia ? &c.centre : &c.crit;
    // Locals, so that no store of the loop (a CE's exponent is an
    // integer like the step count) can alias them.
    const typename Z::Dc dc = dcIn;
    std::int64_t taken = 0;
    const std::int64_t limit = c.limit_;
    const BlaLevels* t = kJulia ? c.centreSteps : c.critSteps;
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
        if (!(test < kEscapeBound)) {
            mag = wx * wx + wy * wy;
            d.Write(deriv);
            steps += taken;
            return static_cast<std::int32_t>(n);
        }
        if (m == o->len || z.Smaller(w, wx, wy)) {
            z.Rebase(*o, static_cast<std::size_t>(m), w, wx, wy);
            o = &c.crit;
            t = c.critSteps;
            m = 0;
        }
        if (approx && Aligned(t, m) && z.MayStep(*o, static_cast<std::size_t>(m))) {
            const BlaStep* b =
                FindStep(t, m, [&](const BlaStep& s) { return n + s.l <= limit && z.Inside(s); });
            if (b) {
                z.template Apply<kJulia>(*b, dc);
                d.Apply(*b, h, kJulia);
                m += b->l;
                n += b->l;
                ++taken;
                continue;
            }
        }
        // (wx, wy): the full z of this step, a rebase leaving it as it is.
        if constexpr (std::is_same_v<D, ExtendedDerivative>) {
            d.Iterate(z.big ? FromDouble(wx, wy) : w.e, h, kJulia);
        } else {
            d.Iterate(wx, wy, h, kJulia);
        }
        z.template Step<kJulia>(*o, static_cast<std::size_t>(m), dc);
        ++m;
        ++n;
        ++taken;
    }
}

}  // namespace

void CountWithDerivatives(const Reference& ref, const BlaTable* table, std::span<const Point> points,
                          std::int32_t limit, std::int32_t* countOut, double* magOut, double* derivative,
                          std::int64_t& taken, const std::atomic<bool>* cancel) {
    const bool julia = ref.Req().julia;
    const Counter counter{ref.Critical(), ref.Centre(), table ? &table->Critical() : nullptr,
                          table ? &table->Centre() : nullptr, limit};
    for (std::size_t i = 0; i < points.size(); ++i) {
        const Point& p = points[i];
        const bool approx = table && !(Log2Abs(p) > table->Log2DcMax());
        double mag = 0;
        std::int32_t n;
        double* const d = derivative + 2 * i;
        d[0] = d[1] = std::numeric_limits<double>::quiet_NaN();
        if (ExtendedFor(ref, p)) {
            const ExtendedZ::Dc dc = ExtendedZ::DcOf(Normalize(p.x, p.y, p.e));
            const CE h = Normalize(p.h.m, 0, p.h.e);
            n = julia ? CountWithDerivative<ExtendedZ, true, ExtendedDerivative>(counter, dc, approx, mag, taken, cancel, h, d)
                      : CountWithDerivative<ExtendedZ, false, ExtendedDerivative>(counter, dc, approx, mag, taken, cancel, h, d);
        } else {
            const int e = static_cast<int>(p.e);
            const DoubleZ::Dc dc = DoubleZ::DcOf(std::ldexp(p.x, e), std::ldexp(p.y, e));
            const double h = std::ldexp(p.h.m, static_cast<int>(p.h.e));
            n = julia ? CountWithDerivative<DoubleZ, true, DoubleDerivative>(counter, dc, approx, mag, taken, cancel, h, d)
                      : CountWithDerivative<DoubleZ, false, DoubleDerivative>(counter, dc, approx, mag, taken, cancel, h, d);
        }
        countOut[i] = n;
        if (magOut) magOut[i] = mag;
        if (cancel && cancel->load(std::memory_order_relaxed)) break;
    }
}

}  // namespace veltrin::deep

#include "video/Strip.h"

#include <mpfr.h>
#include <tbb/blocked_range.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>

#include "deep/DeepKernels.h"
#include "deep/FloatExp.h"
#include "engine/Coloring.h"

namespace veltrin::video {

using deep::CE;

namespace {

constexpr double kEscape = 100000.0;
// Strips whose inner radius is above 2^-850 hold their texels' differences
// in doubles (the smallest, a thousandth of that, stays far from the
// subnormals); deeper ones take the extended exponent.
constexpr std::int64_t kDoublesDownTo = -850;

double Rounded(mpfr_t x) { return mpfr_get_d(x, MPFR_RNDN); }

// The count of one texel with every iteration taken, its difference from
// the reference held with the extended exponent; with de, the distance
// estimate's log2 (of 2 |z| ln |z| / |dz|).
std::uint32_t CountOne(const DiveReference& ref, const CE& dc0, std::int64_t limit, bool wantDe, double& mag,
                       double& log2De, const std::atomic<bool>* cancel) {
    const bool julia = ref.julia;
    const RefOrbit* o = julia ? &ref.centre : &ref.crit;
    const CE dc = julia ? CE{} : dc0;
    CE z = julia ? dc0 : CE{};
    CE d = julia ? deep::FromDouble(1, 0) : CE{};
    const CE one = deep::FromDouble(1, 0);
    std::int64_t m = 0;
    for (std::int64_t n = 0;; ++n) {
        if (n >= limit) return kInside;
        if ((n & 0xFFFF) == 0xFFFF && cancel && cancel->load(std::memory_order_relaxed)) return kInside;
        const std::size_t mi = static_cast<std::size_t>(m);
        const CE w = deep::Add(o->fe[mi], z);
        double wx, wy;
        deep::ToDouble(w, wx, wy);
        const double test = julia ? std::fabs(wx) + std::fabs(wy) : wx * wx + wy * wy;
        if (!(test < kEscape)) {
            mag = wx * wx + wy * wy;
            if (wantDe) {
                const double lz = 0.5 * std::log2(mag);
                log2De = 1 + lz + std::log2(std::log(std::sqrt(mag))) - deep::Log2Abs(d);
            }
            return static_cast<std::uint32_t>(n);
        }
        if (wantDe) {
            d = deep::Scale2(deep::Mul(w, d));
            if (!julia) d = deep::Add(d, one);
        }
        if (m == o->len || deep::Smaller(w, z)) {
            z = w;
            o = &ref.crit;
            m = 0;
        }
        CE v = deep::Mul(deep::Add(deep::Scale2(o->fe[static_cast<std::size_t>(m)]), z), z);
        if (!julia) v = deep::Add(v, dc);
        z = v;
        ++m;
    }
}

}  // namespace

TexelMap MakeTexelMap(int columns, int rows) {
    TexelMap map;
    map.cos.resize(static_cast<std::size_t>(columns));
    map.sin.resize(static_cast<std::size_t>(columns));
    map.scale.resize(static_cast<std::size_t>(rows));
    mpfr_t x;
    mpfr_init2(x, 53);
    for (int u = 0; u < columns; ++u) {
        // cos(2 pi (2u + 1) / 2U), correctly rounded.
        mpfr_set_ui(x, static_cast<unsigned long>(2 * u + 1), MPFR_RNDN);
        mpfr_cosu(x, x, static_cast<unsigned long>(2 * columns), MPFR_RNDN);
        map.cos[static_cast<std::size_t>(u)] = Rounded(x);
        mpfr_set_ui(x, static_cast<unsigned long>(2 * u + 1), MPFR_RNDN);
        mpfr_sinu(x, x, static_cast<unsigned long>(2 * columns), MPFR_RNDN);
        map.sin[static_cast<std::size_t>(u)] = Rounded(x);
    }
    for (int v = 0; v < rows; ++v) {
        // 2^(-v / V) = (2^(V - v))^(1/V) / 2, the halving exact.
        mpfr_set_ui_2exp(x, 1, rows - v, MPFR_RNDN);
        mpfr_rootn_ui(x, x, static_cast<unsigned long>(rows), MPFR_RNDN);
        mpfr_div_2ui(x, x, 1, MPFR_RNDN);
        map.scale[static_cast<std::size_t>(v)] = Rounded(x);
    }
    mpfr_clear(x);
    return map;
}

bool RenderStrip(const StripPart& plan, const DiveReference& ref, const TexelMap& map, int j, StripChannels& out,
                 const std::atomic<bool>* cancel, int threads) {
    const int U = plan.columns, V = plan.rows;
    const std::int64_t limit = plan.limits.empty() ? plan.limit : plan.limits[static_cast<std::size_t>(j)];
    const std::size_t texels = static_cast<std::size_t>(U) * static_cast<std::size_t>(V);
    out.columns = U;
    out.rows = V;
    out.n.assign(texels, 0);
    out.nf.assign(texels, 0.0f);
    out.de.assign(plan.distance ? texels : 0, 0.0f);
    const std::int64_t e = plan.topExponent - j;
    const bool doubles = !plan.distance && e - 1 > kDoublesDownTo;

    // The reference's orbits in one array for the lane kernel.
    std::vector<double> laneX, laneY;
    deep::LaneOrbits lanes;
    if (doubles) {
        laneX = ref.crit.x;
        laneY = ref.crit.y;
        lanes.critLen = ref.crit.len;
        if (ref.julia) {
            lanes.centreBase = static_cast<std::int64_t>(laneX.size());
            lanes.centreLen = ref.centre.len;
            laneX.insert(laneX.end(), ref.centre.x.begin(), ref.centre.x.end());
            laneY.insert(laneY.end(), ref.centre.y.begin(), ref.centre.y.end());
        }
        lanes.x = laneX.data();
        lanes.y = laneY.data();
        lanes.julia = ref.julia;
        lanes.limit = limit;
    }
    // A texel's own scale h = 2 pi |delta| / U, for the distance in texels.
    const double log2H = std::log2(2 * M_PI / U) + static_cast<double>(e);

    auto row = [&](int v) {
        const std::size_t at = static_cast<std::size_t>(v) * static_cast<std::size_t>(U);
        std::vector<double> mags(static_cast<std::size_t>(U), 0.0);
        if (doubles) {
            std::vector<double> dx(static_cast<std::size_t>(U)), dy(static_cast<std::size_t>(U));
            std::vector<std::int32_t> counts(static_cast<std::size_t>(U));
            for (int u = 0; u < U; ++u) {
                const TexelOffset o = OffsetOf(map, plan.topExponent, j, u, v);
                dx[static_cast<std::size_t>(u)] = std::ldexp(o.x, static_cast<int>(o.e));
                dy[static_cast<std::size_t>(u)] = std::ldexp(o.y, static_cast<int>(o.e));
            }
            deep::CountExactRow(lanes, dx.data(), dy.data(), U, counts.data(), mags.data(), nullptr, cancel);
            for (int u = 0; u < U; ++u) {
                const std::int32_t c = counts[static_cast<std::size_t>(u)];
                out.n[at + static_cast<std::size_t>(u)] = c >= limit ? kInside : static_cast<std::uint32_t>(c);
            }
        } else {
            for (int u = 0; u < U; ++u) {
                const TexelOffset o = OffsetOf(map, plan.topExponent, j, u, v);
                double log2De = 0;
                const std::uint32_t c = CountOne(ref, deep::Normalize(o.x, o.y, o.e), limit, plan.distance,
                                                 mags[static_cast<std::size_t>(u)], log2De, cancel);
                out.n[at + static_cast<std::size_t>(u)] = c;
                if (plan.distance && c != kInside) {
                    const double log2M = std::log2(map.scale[static_cast<std::size_t>(v)]);
                    out.de[at + static_cast<std::size_t>(u)] = static_cast<float>(std::exp2(log2De - log2H - log2M));
                }
            }
        }
        for (int u = 0; u < U; ++u) {
            const std::uint32_t c = out.n[at + static_cast<std::size_t>(u)];
            if (c == kInside) continue;
            const std::int32_t n = static_cast<std::int32_t>(c);
            out.nf[at + static_cast<std::size_t>(u)] =
                static_cast<float>(SmoothValue(n, mags[static_cast<std::size_t>(u)]) - n);
        }
    };
    auto all = [&] {
        tbb::parallel_for(tbb::blocked_range<int>(0, V, 1), [&](const tbb::blocked_range<int>& r) {
            for (int v = r.begin(); v < r.end(); ++v) {
                if (cancel && cancel->load(std::memory_order_relaxed)) return;
                row(v);
            }
        });
    };
    if (threads > 0) {
        tbb::task_arena arena(threads);
        arena.execute(all);
    } else {
        all();
    }
    return !(cancel && cancel->load());
}

}  // namespace veltrin::video

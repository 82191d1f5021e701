/*
 * Renders one strip of the exponential map into counts, smooth values and, on request, distance
 * estimates. MakeTexelMap supplies the directions of the columns and the radii of the rows, from
 * which RenderStrip forms each texel's offset and scale for deep::CountPoints. Unless the plan is
 * exact, it first gets a table from StripTables, which keeps it for neighbouring strips. Rows then
 * run in parallel without a lock, since each writes its own slice of the output.
 */
#include "video/Strip.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "deep/CountPoints.h"
#include "deep/FloatExp.h"
#include "engine/Distance.h"
#include "video/ParallelRows.h"

namespace veltrin::video {


namespace {


double Rounded(mpfr_t x) { return mpfr_get_d(x, MPFR_RNDN); }

constexpr int kOctavesPerTable = 4;

}  // namespace

// Column angles are taken at texel centres: with 8 columns, column 0 lies at 1/16 of a turn. Row
// radii fall from 1 at row 0 towards 1/2 without reaching it, which is where row 0 of strip j + 1
// starts.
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
        // With 4 rows, row 2 gives the fourth root of 2^2, 1.4142, and after the halving 0.7071 =
        // 2^(-2/4).
        mpfr_rootn_ui(x, x, static_cast<unsigned long>(rows), MPFR_RNDN);
        mpfr_div_2ui(x, x, 1, MPFR_RNDN);
        map.scale[static_cast<std::size_t>(v)] = Rounded(x);
    }
    mpfr_clear(x);
    return map;
}

// Strips 0 to 3 share one table, 4 to 7 the next, each built for the group's first strip, whose
// offsets are the largest. Only the group is compared, so an object has to stay with one plan and
// reference; it takes no lock, so concurrent calls need objects of their own. The pointer lasts
// until a later call rebuilds the table.
const deep::BlaTable* StripTables::For(const StripPart& plan, const deep::Reference& ref, int j,
                                        const std::atomic<bool>* cancel) {
    const int group = j / kOctavesPerTable;
    if (group != group_ || !table_) {
        static const std::atomic<bool> never{false};
        // Offsets of the group's first strip are at most 2^(e0 - j).
        table_ = deep::BuildBlaTable(ref, static_cast<double>(plan.topExponent - group * kOctavesPerTable),
                                     cancel ? *cancel : never);
        group_ = table_ ? group : -1;
    }
    return table_.get();
}

bool RenderStrip(const StripPart& plan, const deep::Reference& ref, const TexelMap& map, int j, StripChannels& out,
                 const std::atomic<bool>* cancel, int threads, StripTables* tables) {
    const int U = plan.columns, V = plan.rows;
    const std::int32_t limit = plan.limits.empty() ? plan.limit : plan.limits[static_cast<std::size_t>(j)];
    const std::size_t texels = static_cast<std::size_t>(U) * static_cast<std::size_t>(V);
    out.columns = U;
    out.rows = V;
    out.n.assign(texels, 0);
    out.nf.assign(texels, 0.0f);
    out.de.assign(plan.distance ? texels : 0, 0.0f);
    const std::int64_t e = plan.topExponent - j;
    StripTables own;
    const deep::BlaTable* table = nullptr;
    if (!plan.exact) {
        table = (tables ? *tables : own).For(plan, ref, j, cancel);
        if (!table) return false;
    }
    // A texel's own scale h = 2 pi |delta| / U = 2 pi m_v 2^e / U.
    std::vector<deep::Rn53> scales(static_cast<std::size_t>(V));
    for (int v = 0; v < V; ++v) {
        int k = 0;
        // The exponent stays apart from the mantissa because 2^e can lie far below the range of a
        // double. For 1024 columns and scale 1, 2 pi / 1024 = 0.7854 * 2^-7, so k is -7.
        const double m = std::frexp(2 * M_PI * map.scale[static_cast<std::size_t>(v)] / U, &k);
        scales[static_cast<std::size_t>(v)] = {m, e + k};
    }

    auto row = [&](int v) {
        const std::size_t at = static_cast<std::size_t>(v) * static_cast<std::size_t>(U);
        std::vector<deep::Point> points(static_cast<std::size_t>(U));
        for (int u = 0; u < U; ++u) {
            const TexelOffset o = OffsetOf(map, plan.topExponent, j, u, v);
            points[static_cast<std::size_t>(u)] = {o.x, o.y, o.e, scales[static_cast<std::size_t>(v)]};
        }
        std::vector<std::int32_t> counts(static_cast<std::size_t>(U));
        std::vector<double> smooth(static_cast<std::size_t>(U));
        std::vector<double> magnitudes, derivatives;
        deep::Channels channels;
        channels.count = counts.data();
        channels.smooth = smooth.data();
        if (plan.distance) {
            // The engine's derivative channel carries each texel's own h, so
            // the estimate comes out in texel units.
            magnitudes.resize(static_cast<std::size_t>(U));
            derivatives.resize(2 * static_cast<std::size_t>(U));
            channels.magnitude = magnitudes.data();
            channels.derivative = derivatives.data();
        }
        deep::CountPoints(ref, table, points, limit, channels, nullptr, cancel);
        for (int u = 0; u < U; ++u) {
            const std::int32_t c = counts[static_cast<std::size_t>(u)];
            const std::size_t i = at + static_cast<std::size_t>(u);
            // A texel that reaches the limit keeps the zeros assigned to nf and de above.
            if (c >= limit) {
                out.n[i] = kInside;
                continue;
            }
            out.n[i] = static_cast<std::uint32_t>(c);
            out.nf[i] = static_cast<float>(smooth[static_cast<std::size_t>(u)]);
            if (plan.distance) {
                const std::size_t k = 2 * static_cast<std::size_t>(u);
                const double de = DistanceEstimate(magnitudes[static_cast<std::size_t>(u)], derivatives[k],
                                                   derivatives[k + 1], 1);
                // Finite and positive, so that the file holds no NaN or infinity.
                if (de > 0) out.de[i] = static_cast<float>(std::min(de, static_cast<double>(std::numeric_limits<float>::max())));
            }
        }
    };
    ParallelRows(V, 1, threads, [&](int first, int last) {
        for (int v = first; v < last; ++v) {
            // Relaxed order is enough, as only the flag's own value matters; a return here leaves
            // the remaining rows of the block at zero.
            if (cancel && cancel->load(std::memory_order_relaxed)) return;
            row(v);
        }
    });
    // False means out may hold only part of the strip; a flag raised after the last row gives
    // false too.
    return !(cancel && cancel->load());
}

}  // namespace veltrin::video

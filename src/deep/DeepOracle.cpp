/*
 * Runs z^2 + c directly in MPFR, as a slow check on the deep engine's counts. A job's pixel
 * becomes an offset from the centre, which OraclePointCount adds to the centre's text at the
 * chosen precision before iterating to escape or the limit. OracleCrop spreads this over threads,
 * and the IllConditioned pair repeats it with more bits and tiny shifts to see whether a count
 * holds. Nothing is kept between calls, so the texts are parsed anew for each count.
 */
#include "deep/DeepOracle.h"

#include <mpfr.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "deep/DeepMapping.h"

namespace veltrin::deep {

namespace {
// x = RN(x + v 2^e + nudge h), the offset and nudge summed exactly first.
void AddOffset(mpfr_t x, double v, std::int64_t e, double nudge, const Rn53& h) {
    mpfr_t t;
    // At 128 bits the 53-bit offset and the 53-bit nudge add without loss while their exponents
    // are not far apart, so x is rounded just once, in the last add.
    mpfr_init2(t, 128);
    mpfr_set_d(t, v, MPFR_RNDN);
    mpfr_mul_2si(t, t, static_cast<long>(e), MPFR_RNDN);
    if (nudge != 0) {
        mpfr_t u;
        mpfr_init2(u, 128);
        mpfr_set_d(u, nudge * h.m, MPFR_RNDN);
        mpfr_mul_2si(u, u, static_cast<long>(h.e), MPFR_RNDN);
        mpfr_add(t, t, u, MPFR_RNDN);
        mpfr_clear(u);
    }
    mpfr_add(x, x, t, MPFR_RNDN);
    mpfr_clear(t);
}
}  // namespace

std::int32_t OraclePointCount(const ReferenceSpec& req, const Point& p, std::int64_t bits, double nudgeX,
                              double nudgeY) {
    mpfr_t pr, pi, cr, ci, zr, zi, x2, y2, t, u;
    mpfr_inits2(static_cast<mpfr_prec_t>(bits), pr, pi, cr, ci, zr, zi, x2, y2, t, u, static_cast<mpfr_ptr>(nullptr));
    ReadDecimal(pr, req.re);
    ReadDecimal(pi, req.im);
    AddOffset(pr, p.x, p.e, nudgeX, p.h);
    AddOffset(pi, p.y, p.e, nudgeY, p.h);
    // A Julia orbit starts at the point plus the constant; a Mandelbrot one starts at 0 with the
    // point as c, so its first pass cannot escape and only makes z = c.
    if (req.julia) {
        ReadConstant(req.cre, req.cim, req.cx, req.cy, cr, ci);
        mpfr_add(zr, pr, cr, MPFR_RNDN);
        mpfr_add(zi, pi, ci, MPFR_RNDN);
    } else {
        mpfr_set(cr, pr, MPFR_RNDN);
        mpfr_set(ci, pi, MPFR_RNDN);
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
    }
    std::int32_t n = 0;
    // n is the number of steps done before the bound is met, or the limit. For a Mandelbrot c =
    // 400, z = 0 passes, then 400^2 = 160000 stops the loop at n = 1.
    for (; n < req.limit; ++n) {
        mpfr_sqr(x2, zr, MPFR_RNDN);
        mpfr_sqr(y2, zi, MPFR_RNDN);
        if (req.julia) {
            mpfr_abs(t, zr, MPFR_RNDN);
            mpfr_abs(u, zi, MPFR_RNDN);
            mpfr_add(t, t, u, MPFR_RNDN);
        } else {
            mpfr_add(t, x2, y2, MPFR_RNDN);
        }
        if (mpfr_cmp_d(t, 100000.0) >= 0) break;
        // The product needs both old parts, so it comes before zi is overwritten; zr is then
        // rebuilt from the saved squares.
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        mpfr_sub(zr, x2, y2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
    }
    mpfr_clears(pr, pi, cr, ci, zr, zi, x2, y2, t, u, static_cast<mpfr_ptr>(nullptr));
    return n;
}

Point PixelPoint(const DeepJob& job, int col, int row) {
    Mapping map;
    MapOf(job, map);
    const Rn53 ox = OffsetOf(map.sx, col, job.width), oy = OffsetOf(map.s, row, job.height);
    // The offsets exactly, each with its own exponent folded into one.
    Point p;
    p.e = std::max(ox.e, oy.e);
    p.x = std::ldexp(ox.m, static_cast<int>(ox.e - p.e));
    p.y = std::ldexp(oy.m, static_cast<int>(oy.e - p.e));
    p.h = map.s;
    return p;
}

std::int32_t OracleCount(const DeepJob& job, int col, int row, int extraBits, double nudgeX, double nudgeY) {
    Mapping map;
    // Real counts start at 0, so -1 cannot be mistaken for one.
    if (!MapOf(job, map)) return -1;
    Point p = PixelPoint(job, col, row);
    // A nudge is in pixels along each axis: x moves by the x spacing.
    const double nx = nudgeX * map.sx.m / map.s.m * std::ldexp(1.0, static_cast<int>(map.sx.e - map.s.e));
    // AddOffset scales both nudges by p.h, the y spacing, hence the ratio in nx: at aspect 1.5 a
    // nudgeX of 1e-6 becomes about 1.5e-6.
    return OraclePointCount(ReferenceSpecOf(job), p, map.bits + extraBits, nx, nudgeY);
}

std::vector<std::int32_t> OracleCrop(const DeepJob& job, int col0, int row0, int w, int h, int threads,
                                     int extraBits) {
    std::vector<std::int32_t> out(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
    std::atomic<int> next{0};
    auto work = [&] {
        for (;;) {
            // Each index goes to one thread, so the writes to out need no lock. With w = 4, k = 6
            // is column col0 + 2 of row row0 + 1.
            const int k = next.fetch_add(1);
            if (k >= w * h) return;
            out[static_cast<std::size_t>(k)] = OracleCount(job, col0 + k % w, row0 + k / w, extraBits);
        }
    };
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too; a thread count of 0 or less still gets the
    // crop done.
    for (int i = 1; i < std::max(1, threads); ++i) pool.emplace_back(work);
    work();
    for (auto& th : pool) th.join();
    return out;
}

bool IllConditioned(const DeepJob& job, int col, int row, std::int32_t count) {
    constexpr double kNudge = 1e-6;
    return OracleCount(job, col, row, 32) != count || OracleCount(job, col, row, 0, kNudge, 0) != count ||
           OracleCount(job, col, row, 0, -kNudge, 0) != count || OracleCount(job, col, row, 0, 0, kNudge) != count ||
           OracleCount(job, col, row, 0, 0, -kNudge) != count;
}

bool IllConditioned(const ReferenceSpec& req, const Point& p, std::int64_t bits, std::int64_t moreBits,
                    std::int32_t count) {
    constexpr double kNudge = 1e-6;
    return OraclePointCount(req, p, moreBits) != count || OraclePointCount(req, p, bits, kNudge, 0) != count ||
           OraclePointCount(req, p, bits, -kNudge, 0) != count || OraclePointCount(req, p, bits, 0, kNudge) != count ||
           OraclePointCount(req, p, bits, 0, -kNudge) != count;
}

}  // namespace veltrin::deep

#pragma once

#include <gtest/gtest.h>
#include <mpfr.h>

#include <cstdint>
#include <string>

#include "picture/LocationFile.h"
#include "video/Plan.h"
#include "video/Strip.h"

namespace veltrin::test {

// A dive into one of the test locations at a small size, its limit lowered
// so that tests stay cheap.
inline video::DiveSettings DiveTo(const std::string& kfr, std::int32_t limit, int width = 32, int height = 18) {
    const picture::KfrResult k = picture::ReadKfrFile(std::string(VELTRIN_TEST_DATA) + "/locations/" + kfr);
    EXPECT_TRUE(k.location) << k.error;
    video::DiveSettings s;
    if (!k.location) return s;
    s.re = k.location->re;
    s.im = k.location->im;
    s.radius = k.location->radius;
    s.limit = limit;
    s.width = width;
    s.height = height;
    return s;
}

// The kernels' loop at texel (u, v) of strip j in arbitrary precision, no
// perturbation: the point C + delta at `bits`, moved by (nx, ny) texel
// scales; escapes at |z|^2 >= 1e5 (|x| + |y| for a Julia set). With de,
// also the distance estimate |z| ln |z| / |dz/dc| (dz/dz0 for a Julia set)
// in units of the texel's scale, from the derivative carried beside z.
inline std::uint32_t OracleTexel(const video::StripPart& p, const video::TexelMap& map, int j, int u, int v,
                                 long extraBits = 0, double nx = 0, double ny = 0, double* de = nullptr) {
    const mpfr_prec_t bits = p.referenceBits + extraBits;
    const std::int64_t limit = p.limits.empty() ? p.limit : p.limits[static_cast<std::size_t>(j)];
    mpfr_t cr, ci, zr, zi, x2, y2, t, u2, dr, di;
    mpfr_inits2(bits, cr, ci, zr, zi, x2, y2, t, u2, dr, di, static_cast<mpfr_ptr>(nullptr));
    // The texel's point from its definition, on its own: c_u, s_u and m_v
    // correctly rounded, their products rounded once, times 2^(e0 - j).
    mpfr_t r;
    mpfr_init2(r, 53);
    mpfr_set_ui(r, static_cast<unsigned long>(2 * u + 1), MPFR_RNDN);
    mpfr_cosu(r, r, static_cast<unsigned long>(2 * p.columns), MPFR_RNDN);
    const double cu = mpfr_get_d(r, MPFR_RNDN);
    mpfr_set_ui(r, static_cast<unsigned long>(2 * u + 1), MPFR_RNDN);
    mpfr_sinu(r, r, static_cast<unsigned long>(2 * p.columns), MPFR_RNDN);
    const double su = mpfr_get_d(r, MPFR_RNDN);
    mpfr_clear(r);
    mpfr_t mv;
    mpfr_init2(mv, 53);
    {
        mpfr_t q;
        mpfr_init2(q, 256);
        mpfr_set_si(q, -v, MPFR_RNDN);
        mpfr_div_ui(q, q, static_cast<unsigned long>(p.rows), MPFR_RNDN);
        mpfr_exp2(mv, q, MPFR_RNDN);  // 2^(-v / V), correctly rounded
        mpfr_clear(q);
    }
    const double m = mpfr_get_d(mv, MPFR_RNDN);
    mpfr_clear(mv);
    (void)map;
    struct {
        double x, y;
        std::int64_t e;
    } o{m * cu, m * su, p.topExponent - j};
    // The texel's scale h = 2 pi m_v 2^e / U.
    const double h = 2 * M_PI * m / p.columns;
    auto point = [&](mpfr_t out, const std::string& centre, double d, double nudge) {
        mpfr_strtofr(out, centre.c_str(), nullptr, 10, MPFR_RNDN);
        mpfr_t off;
        mpfr_init2(off, 128);
        mpfr_set_d(off, d + nudge * h, MPFR_RNDN);  // exact when nudge is 0
        mpfr_mul_2si(off, off, static_cast<long>(o.e), MPFR_RNDN);
        mpfr_add(out, out, off, MPFR_RNDN);
        mpfr_clear(off);
    };
    point(cr, p.re, o.x, nx);
    point(ci, p.im, o.y, ny);
    if (p.julia) {
        mpfr_set(zr, cr, MPFR_RNDN);
        mpfr_set(zi, ci, MPFR_RNDN);
        mpfr_strtofr(cr, p.cre.c_str(), nullptr, 10, MPFR_RNDN);
        mpfr_strtofr(ci, p.cim.c_str(), nullptr, 10, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_add(zi, zi, ci, MPFR_RNDN);
        mpfr_set_ui(dr, 1, MPFR_RNDN);
    } else {
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
    }
    mpfr_set_zero(di, 1);
    std::int64_t n = 0;
    for (; n < limit; ++n) {
        mpfr_sqr(x2, zr, MPFR_RNDN);
        mpfr_sqr(y2, zi, MPFR_RNDN);
        if (p.julia) {
            mpfr_abs(t, zr, MPFR_RNDN);
            mpfr_abs(u2, zi, MPFR_RNDN);
            mpfr_add(t, t, u2, MPFR_RNDN);
        } else {
            mpfr_add(t, x2, y2, MPFR_RNDN);
        }
        if (mpfr_cmp_d(t, 100000.0) >= 0) break;
        if (de) {
            // d <- 2 z d (+ 1), from the z before this pass.
            mpfr_mul(t, zr, dr, MPFR_RNDN);
            mpfr_mul(u2, zi, di, MPFR_RNDN);
            mpfr_sub(t, t, u2, MPFR_RNDN);
            mpfr_mul(u2, zr, di, MPFR_RNDN);
            mpfr_fma(di, zi, dr, u2, MPFR_RNDN);
            mpfr_mul_2ui(di, di, 1, MPFR_RNDN);
            mpfr_mul_2ui(dr, t, 1, MPFR_RNDN);
            if (!p.julia) mpfr_add_ui(dr, dr, 1, MPFR_RNDN);
        }
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        mpfr_sub(zr, x2, y2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
    }
    if (de && n < limit) {
        // |z| ln |z| / (|d| h), h = 2 pi m_v 2^e / U.
        mpfr_add(x2, x2, y2, MPFR_RNDN);
        mpfr_sqrt(x2, x2, MPFR_RNDN);
        mpfr_log(t, x2, MPFR_RNDN);
        mpfr_mul(x2, x2, t, MPFR_RNDN);
        mpfr_hypot(t, dr, di, MPFR_RNDN);
        mpfr_div(x2, x2, t, MPFR_RNDN);
        mpfr_div_d(x2, x2, h, MPFR_RNDN);
        mpfr_div_2si(x2, x2, static_cast<long>(o.e), MPFR_RNDN);
        *de = mpfr_get_d(x2, MPFR_RNDN);
    }
    mpfr_clears(cr, ci, zr, zi, x2, y2, t, u2, dr, di, static_cast<mpfr_ptr>(nullptr));
    return n >= limit ? video::kInside : static_cast<std::uint32_t>(n);
}

// Whether the loop itself is unsure of a texel: its count changes at 32
// more bits or under a move of a millionth of the texel's scale.
inline bool IllConditioned(const video::StripPart& p, const video::TexelMap& map, int j, int u, int v,
                           std::uint32_t count) {
    constexpr double k = 1e-6;
    return OracleTexel(p, map, j, u, v, 32) != count || OracleTexel(p, map, j, u, v, 0, k, 0) != count ||
           OracleTexel(p, map, j, u, v, 0, -k, 0) != count || OracleTexel(p, map, j, u, v, 0, 0, k) != count ||
           OracleTexel(p, map, j, u, v, 0, 0, -k) != count;
}

}  // namespace veltrin::test

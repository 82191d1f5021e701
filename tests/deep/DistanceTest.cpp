// The derivative the deep counts carry for distance estimation, against the
// derivative of an arbitrary-precision loop on small crops.
#include <gmp.h>
#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cmath>
#include <complex>
#include <string>
#include <vector>

#include "deep/Channels.h"
#include "deep/DeepMapping.h"
#include "deep/DeepPicture.h"
#include "deep/KfrLocation.h"
#include "deep/DeepOracle.h"
#include "engine/Distance.h"
#include "engine/Location.h"
#include "picture/PictureRenderer.h"

namespace veltrin {
namespace {

using deep::Mapping;
using deep::Rn53;

struct Exact {
    std::int32_t n = 0;
    std::complex<double> dh;  // dz/dp times the pixel spacing h
};

// The kernels' loop of the pixel's point at the mapping's precision plus 64
// bits, with d <- 2 z d + 1 from 0 (Mandelbrot) or d <- 2 z d from 1 (Julia).
Exact ExactDerivative(const DeepJob& job, int col, int row) {
    Mapping map;
    EXPECT_TRUE(deep::MapOf(job, map));
    const mpfr_prec_t bits = map.bits + 64;
    mpfr_t pr, pi, cr, ci, zr, zi, dr, di, x2, y2, t, u;
    mpfr_inits2(bits, pr, pi, cr, ci, zr, zi, dr, di, x2, y2, t, u, static_cast<mpfr_ptr>(nullptr));
    deep::ReadDecimal(pr, job.location.re);
    deep::ReadDecimal(pi, job.location.im);
    auto add = [&](mpfr_t x, const Rn53& off) {
        mpfr_set_d(t, off.m, MPFR_RNDN);
        mpfr_mul_2si(t, t, static_cast<long>(off.e), MPFR_RNDN);
        mpfr_add(x, x, t, MPFR_RNDN);
    };
    add(pr, deep::OffsetOf(map.sx, col, job.width));
    add(pi, deep::OffsetOf(map.s, row, job.height));
    if (job.julia) {
        deep::ReadConstant(job, cr, ci);
        mpfr_add(zr, pr, cr, MPFR_RNDN);
        mpfr_add(zi, pi, ci, MPFR_RNDN);
        mpfr_set_ui(dr, 1, MPFR_RNDN);
    } else {
        mpfr_set(cr, pr, MPFR_RNDN);
        mpfr_set(ci, pi, MPFR_RNDN);
        mpfr_set_zero(zr, 1);
        mpfr_set_zero(zi, 1);
        mpfr_set_zero(dr, 1);
    }
    mpfr_set_zero(di, 1);
    Exact e;
    for (; e.n < job.limit; ++e.n) {
        mpfr_sqr(x2, zr, MPFR_RNDN);
        mpfr_sqr(y2, zi, MPFR_RNDN);
        if (job.julia) {
            mpfr_abs(t, zr, MPFR_RNDN);
            mpfr_abs(u, zi, MPFR_RNDN);
            mpfr_add(t, t, u, MPFR_RNDN);
        } else {
            mpfr_add(t, x2, y2, MPFR_RNDN);
        }
        if (mpfr_cmp_d(t, 100000.0) >= 0) break;
        // d <- 2 (z d) (+ 1)
        mpfr_mul(t, zr, dr, MPFR_RNDN);
        mpfr_mul(u, zi, di, MPFR_RNDN);
        mpfr_sub(t, t, u, MPFR_RNDN);
        mpfr_mul(u, zr, di, MPFR_RNDN);
        mpfr_fma(di, zi, dr, u, MPFR_RNDN);
        mpfr_mul_2ui(di, di, 1, MPFR_RNDN);
        mpfr_mul_2ui(dr, t, 1, MPFR_RNDN);
        if (!job.julia) mpfr_add_ui(dr, dr, 1, MPFR_RNDN);
        // z <- z^2 + c
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
        mpfr_sub(zr, x2, y2, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
    }
    for (mpfr_ptr v : {dr, di}) {
        mpfr_mul_d(v, v, map.s.m, MPFR_RNDN);
        mpfr_mul_2si(v, v, static_cast<long>(map.s.e), MPFR_RNDN);
    }
    e.dh = {mpfr_get_d(dr, MPFR_RNDN), mpfr_get_d(di, MPFR_RNDN)};
    mpfr_clears(pr, pi, cr, ci, zr, zi, dr, di, x2, y2, t, u, static_cast<mpfr_ptr>(nullptr));
    return e;
}

DeepJob Job(bool julia, std::string re, std::string im, std::string radius, std::int32_t limit) {
    DeepJob j;
    j.julia = julia;
    j.location.re = std::move(re);
    j.location.im = std::move(im);
    j.location.radius = std::move(radius);
    j.limit = limit;
    j.width = 64;
    j.height = 36;
    return j;
}

// Both settings, in doubles (1e-30) and with extended exponents (1e-300, and 1e-400 where h is below the doubles too),
// for both kinds: where the counts agree the derivative is within 1e-6.
TEST(DeepDistance, DerivativeMatchesTheArbitraryPrecisionLoop) {
    const std::string re = test::KfrLocation("l433.kfr").re, im = test::KfrLocation("l433.kfr").im;
    const auto deep1000 = test::KfrLocation("e1000.kfr");
    struct Case {
        const char* what;
        DeepJob job;
    };
    const Case cases[] = {
        {"mandelbrot 1e-30", Job(false, re, im, "1e-30", 20000)},
        {"mandelbrot 1e-300", Job(false, re, im, "1e-300", 200000)},
        // A spacing below the doubles: the derivative starts there too.
        {"mandelbrot 1e-400", Job(false, deep1000.re, deep1000.im, "1e-400", 200000)},
        // c = 0 near z0 = 1: the unit circle.
        {"julia 1e-30", Job(true, "1.0000000000000000000000000000003", "0.5e-30", "1e-30", 2000)},
        {"julia 1e-300", Job(true, "1.0000000000000000000000000000003", "0.5e-300", "1e-300", 2000)},
    };
    for (const Case& c : cases) {
        for (bool exact : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (exact ? " exact" : " fast"));
            DeepJob job = c.job;
            job.exact = exact;
            const std::atomic<bool> never{false};
            const auto pic = PrepareDeep(job, never);
            ASSERT_TRUE(pic);
            int compared = 0;
            for (const auto& [col, row] : {std::pair{5, 3}, std::pair{40, 20}, std::pair{63, 35}}) {
                std::int32_t n = 0;
                double mag = 0, dh[2] = {0, 0};
                deep::Channels out;
                out.count = &n;
                out.magnitude = &mag;
                out.derivative = dh;
                pic->CountRow(row, col, col + 1, out);
                const Exact e = ExactDerivative(job, col, row);
                if (n != e.n || n >= job.limit) continue;  // ill-conditioned or inside
                ++compared;
                const std::complex<double> ours(dh[0], dh[1]);
                EXPECT_LT(std::abs(ours - e.dh) / std::abs(e.dh), 1e-6) << col << ',' << row << " n=" << n;
            }
            EXPECT_GE(compared, 2);
        }
    }
}

// A deep Julia view of the unit circle: the estimate is within a factor two
// of the true distance, in pixels.
TEST(DeepDistance, UnitCircleAtDepth) {
    DeepJob job = Job(true, "1.0000000000000000000000000000003", "0", "1e-30", 2000);
    const std::atomic<bool> never{false};
    const auto pic = PrepareDeep(job, never);
    ASSERT_TRUE(pic);
    std::vector<std::int32_t> counts(64);
    std::vector<double> mags(64), de(64);
    DeepDistanceRow(*pic, 18, 0, 64, counts.data(), mags.data(), de.data(), nullptr);
    Mapping map;
    ASSERT_TRUE(deep::MapOf(job, map));
    const double s = std::ldexp(map.s.m, static_cast<int>(map.s.e));
    int escaped = 0;
    for (int col = 0; col < 64; ++col) {
        // |p| - 1 along the real axis: 3e-31 + the column's offset (row 18 is
        // half a pixel off the axis, which changes |p| by far less).
        const Rn53 ox = deep::OffsetOf(map.sx, col, job.width);
        const double dist = (3e-31 + std::ldexp(ox.m, static_cast<int>(ox.e))) / s;
        if (counts[static_cast<std::size_t>(col)] >= job.limit || dist < 2) continue;
        ++escaped;
        const double ratio = de[static_cast<std::size_t>(col)] / dist;
        EXPECT_TRUE(ratio >= 0.5 && ratio <= 2) << col << ": " << ratio;
    }
    EXPECT_GT(escaped, 10);
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// Samples of a deep view lie at the fixed sub-pixel grid: each pixel is the
// linear-light mean of the arbitrary-precision loop's counts at the pixel's
// point moved by (+-1/4, +-1/4) pixels, in True Colors.
TEST(DeepSamples, EachSampleIsTheLoopAtItsSubPixelPoint) {
    const std::string re = test::KfrLocation("l433.kfr").re, im = test::KfrLocation("l433.kfr").im;
    const auto deep1000 = test::KfrLocation("e1000.kfr");
    picture::PictureParams p;
    p.mode = ColorMode::TrueColors;
    p.width = 16;
    p.height = 12;
    p.samples = 2;
    p.location = Location{re.substr(0, 40), im.substr(0, 40), "1e-30", 1, "", ""};
    p.limit = 3000;
    picture::RenderOptions o;
    picture::ResolveDeep(p, o);
    ASSERT_TRUE(o.deep);
    o.deep->exact = true;
    struct Sink : picture::RowSink {
        std::vector<std::uint8_t> bytes;
        bool Rows(int, int count, const std::uint8_t* px) override {
            bytes.insert(bytes.end(), px, px + static_cast<std::size_t>(count) * 16 * 3);
            return true;
        }
    } sink;
    ASSERT_EQ(picture::RenderPicture(p, sink, o), picture::RenderOutcome::Done);
    const Palettes pal = picture::PalettesOf(p);
    int equal = 0;
    for (int row = 0; row < p.height; ++row) {
        for (int col = 0; col < p.width; ++col) {
            double sum[3] = {0, 0, 0};
            for (double dy : {-0.25, 0.25})
                for (double dx : {-0.25, 0.25}) {
                    const std::int32_t n = deep::OracleCount(*o.deep, col, row, 0, dx, dy);
                    const std::uint32_t c = PixelColor(pal, ColorMode::TrueColors, n, 0.0, o.deep->limit, {});
                    for (int ch = 0; ch < 3; ++ch) sum[ch] += SrgbToLinear(static_cast<std::uint8_t>(c >> (8 * ch)));
                }
            const std::size_t at = 3 * (static_cast<std::size_t>(row) * 16 + static_cast<std::size_t>(col));
            bool same = true;
            for (int ch = 0; ch < 3; ++ch) same = same && sink.bytes[at + ch] == LinearToSrgb(sum[ch] / 4);
            equal += same;
        }
    }
    // The sum in doubles may move an ill-conditioned sample's count.
    EXPECT_GE(equal, p.width * p.height - 3);
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// A sample's deep offset is its position times the spacing rounded once: the
// position (i - (n - 1) / 2 + (s + 1/2) / N - 1/2) is summed here exactly, as a
// rational, where a sum in doubles first rounds it for N = 3, 5, 6 and 7 (and
// ties, which exact products meet, must round to even).
TEST(DeepSamples, OffsetsAreRoundedOnce) {
    int roundedTwiceDiffers = 0;
    mpq_t pos, t;
    mpq_inits(pos, t, nullptr);
    mpfr_t r;
    mpfr_init2(r, 53);
    for (const double m : {0.5, 0.7071067811865476, 0.9999999999999999, 0.6180339887498949}) {
        const deep::Rn53 spacing{m, -3000};
        for (const int N : {2, 3, 5, 6, 7, 8}) {
            for (const int n : {360, 1081, 7680}) {
                for (int i = 0; i < n; i += 37) {
                    for (int s = 0; s < N; ++s) {
                        mpq_set_si(pos, 2 * i - (n - 1), 2);
                        mpq_canonicalize(pos);
                        mpq_set_si(t, 2 * s + 1, static_cast<unsigned long>(2 * N));
                        mpq_canonicalize(t);
                        mpq_add(pos, pos, t);
                        mpq_set_si(t, -1, 2);
                        mpq_add(pos, pos, t);
                        mpq_set_d(t, m);
                        mpq_mul(pos, pos, t);
                        mpfr_set_q(r, pos, MPFR_RNDN);
                        const double want = mpfr_get_d(r, MPFR_RNDN);
                        const deep::Rn53 got = deep::SampleOffsetOf(spacing, i, n, s, N);
                        ASSERT_EQ(got.e, spacing.e);
                        ASSERT_EQ(got.m, want) << "N " << N << " n " << n << " i " << i << " s " << s;
                        const double twice = (i - (n - 1) / 2.0 + ((s + 0.5) / N - 0.5)) * m;
                        roundedTwiceDiffers += twice != want;
                    }
                }
            }
        }
    }
    mpfr_clear(r);
    mpq_clears(pos, t, nullptr);
    // The cases hold offsets that a sum in doubles would get wrong.
    EXPECT_GT(roundedTwiceDiffers, 0);
}

}  // namespace
}  // namespace veltrin

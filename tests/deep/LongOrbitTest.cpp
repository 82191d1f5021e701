// Long orbits: the reference at thousands of bits, a table cut to its memory
// bound, and a minibrot whose period is millions of iterations.

#include <gtest/gtest.h>
#include <mpfr.h>

#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include "deep/BlaTable.h"
#include "deep/CountPoints.h"
#include "deep/DeepMapping.h"
#include "deep/DeepOracle.h"
#include "deep/DeepPicture.h"
#include "deep/KfrLocation.h"
#include "deep/SetAside.h"
#include "deep/Reference.h"

namespace veltrin::deep {
namespace {

using test::KfrLocation;

DeepJob Job(const char* kfr, std::string radius, std::int32_t limit) {
    DeepJob j;
    j.location.re = KfrLocation(kfr).re;
    j.location.im = KfrLocation(kfr).im;
    j.location.radius = std::move(radius);
    j.limit = limit;
    j.width = 640;
    j.height = 360;
    return j;
}

// The request's orbit of 0 against the plain loop, value by value.
void ExpectThePlainLoops(const ReferenceSpec& req) {
    const std::atomic<bool> cancel{false};
    const auto ref = ComputeReference(req, cancel);
    ASSERT_TRUE(ref);
    const Orbit& o = ref->Critical();
    ASSERT_GT(o.len, 1000);
    mpfr_t cr, ci, zr, zi, t;
    mpfr_inits2(req.bits + 64, cr, ci, zr, zi, t, static_cast<mpfr_ptr>(nullptr));
    ASSERT_TRUE(ReadDecimal(cr, req.re) && ReadDecimal(ci, req.im));
    mpfr_set_zero(zr, 1);
    mpfr_set_zero(zi, 1);
    int wrong = 0;
    for (std::int64_t n = 0; n <= o.len; ++n) {
        const double x = mpfr_get_d(zr, MPFR_RNDN), y = mpfr_get_d(zi, MPFR_RNDN);
        const double tolerance = 1e-12 * std::hypot(x, y);
        const std::size_t i = static_cast<std::size_t>(n);
        if (std::fabs(o.x[i] - x) > tolerance || std::fabs(o.y[i] - y) > tolerance) {
            if (++wrong <= 3) ADD_FAILURE() << "Z_" << n << " = " << o.x[i] << ", " << o.y[i] << " not " << x << ", " << y;
        }
        mpfr_mul(t, zr, zi, MPFR_RNDN);
        mpfr_mul_2ui(t, t, 1, MPFR_RNDN);
        mpfr_sqr(zr, zr, MPFR_RNDN);
        mpfr_sqr(zi, zi, MPFR_RNDN);
        mpfr_sub(zr, zr, zi, MPFR_RNDN);
        mpfr_add(zr, zr, cr, MPFR_RNDN);
        mpfr_add(zi, t, ci, MPFR_RNDN);
    }
    mpfr_clears(cr, ci, zr, zi, t, static_cast<mpfr_ptr>(nullptr));
    EXPECT_EQ(wrong, 0);
}

// At thousands of bits the orbit is taken in two products, and from 6,000
// bits in three squares (on three threads where there are cores for them):
// each of its values is the plain loop's, z <- z^2 + c at 64 more bits, as a
// double.
TEST(LongOrbit, ReferenceAtThousandsOfBitsIsThePlainLoops) {
    ReferenceSpec req;
    req.re = KfrLocation("e1000.kfr").re;
    req.im = KfrLocation("e1000.kfr").im;
    req.limit = 32000;
    req.log2StopRadius = -3300;
    for (std::int64_t bits : {3400, 6100}) {
        req.bits = bits;
        SCOPED_TRACE(bits);
        ExpectThePlainLoops(req);
    }
}

// A table that may not hold all its levels leaves out the lowest ones, and
// still counts every pixel the loop is sure of as the loop does.
TEST(LongOrbit, TableWithoutItsLowestLevelsEqualsTheArbitraryPrecisionLoop) {
    constexpr double kIllShare = 0;  // of the crop, by the loop alone
    const DeepJob job = Job("flake.kfr", "7.80640e-158", 60000);
    const std::atomic<bool> cancel{false};
    const auto pic = PrepareDeep(job, cancel);
    ASSERT_TRUE(pic && pic->Table());
    const BlaTable& whole = *pic->Table();
    EXPECT_EQ(whole.Critical().lowest, 1);
    const auto cut = BuildBlaTable(pic->Ref(), whole.Log2DcMax(), cancel, whole.Bytes() / 6);
    ASSERT_TRUE(cut);
    EXPECT_GE(cut->Critical().lowest, 3);
    EXPECT_LE(cut->Bytes(), whole.Bytes() / 6);
    EXPECT_EQ(cut->Critical().Top(), whole.Critical().Top());
    // With nothing to spare there is no table at all, and no failure.
    EXPECT_EQ(BuildBlaTable(pic->Ref(), whole.Log2DcMax(), cancel, 0)->Entries(), 0);

    const int col0 = 316, row0 = 177, w = 8, h = 4;
    const std::vector<std::int32_t> want =
        OracleCrop(job, col0, row0, w, h, static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    std::vector<Point> points;
    for (int r = 0; r < h; ++r) {
        for (int c = 0; c < w; ++c) points.push_back(PixelPoint(job, col0 + c, row0 + r));
    }
    std::vector<std::int32_t> got(points.size());
    Channels out;
    out.count = got.data();
    std::int64_t steps = 0, iterations = 0;
    CountPoints(pic->Ref(), cut.get(), points, job.limit, out, &steps);
    if (test::RecordingIllShares()) {
        int ill = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
            ill += IllConditioned(job, col0 + static_cast<int>(k) % w, row0 + static_cast<int>(k) / w, want[k]);
        }
        test::PrintIllShare("flake table without its lowest levels", ill, w * h);
    }
    int setAside = 0;
    for (std::size_t k = 0; k < got.size(); ++k) {
        iterations += got[k];
        if (got[k] == want[k]) continue;
        ++setAside;
        const int col = col0 + static_cast<int>(k) % w, row = row0 + static_cast<int>(k) / w;
        EXPECT_TRUE(IllConditioned(job, col, row, want[k]))
            << "pixel " << col << "," << row << ": " << got[k] << " instead of " << want[k];
    }
    test::ExpectSetAsideWithin(setAside, w * h, kIllShare, "flake table without its lowest levels");
    // The steps it kept are taken.
    EXPECT_LT(steps * 10, iterations);
}

// e2608.kfr: a minibrot of period about 2.7 million at 5.6e-2609, whose
// pixels all escape after about 5.4 million iterations. Its orbit is longer
// than any a table once took; through the table a pixel takes a few thousand
// steps. The MPFR loop would take minutes a pixel at 8,700 bits (too slow for
// the suite on two cores), so the table's counts are held to the exact
// setting's, every iteration taken over the same reference: that setting
// equals the MPFR loop in the tests of the extended exponent and rebasing,
// and the reference at thousands of bits equals the plain loop above.
TEST(LongPeriod, TwoByTwoOfE2608ThroughTheTableAreTheExactCounts) {
    // The radius is 2 / zoom to 30 digits, as the location file reads.
    DeepJob job = Job("e2608.kfr", "5.62499999999999999999999999993e-2609", 10100100);
    const std::atomic<bool> cancel{false};
    ReferenceCache cache;
    const auto fast = PrepareDeep(job, cancel, {}, &cache);
    job.exact = true;
    const auto exact = PrepareDeep(job, cancel, {}, &cache);
    ASSERT_TRUE(fast && exact && fast->Table());
    EXPECT_EQ(&fast->Ref(), &exact->Ref());
    EXPECT_GT(fast->Ref().Critical().len, 2'000'000);
    // The corner, where no two of the four counts are alike.
    for (int row = 0; row <= 1; ++row) {
        std::int32_t a[2], b[2];
        std::int64_t steps = 0;
        fast->CountRow(row, 0, 2, a, nullptr, &steps);
        exact->CountRow(row, 0, 2, b, nullptr);
        for (int k = 0; k < 2; ++k) {
            EXPECT_EQ(a[k], b[k]) << "pixel " << k << "," << row;
            EXPECT_GT(b[k], 5'000'000);
            EXPECT_LT(b[k], job.limit);
        }
        EXPECT_LT(steps * 100, a[0] + a[1]);
    }
}

}  // namespace
}  // namespace veltrin::deep

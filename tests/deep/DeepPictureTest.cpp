#include <gtest/gtest.h>
#include <hwy/targets.h>
#include <mpfr.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <fstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "deep/DeepOracle.h"
#include "deep/DeepPicture.h"
#include "engine/Kernels.h"
#include "deep/JuliaPoint.h"
#include "deep/KfrLocation.h"
#include "deep/SetAside.h"
#include "engine/EachTarget.h"

namespace veltrin {
namespace {

using test::KfrLocation;
using test::ForEachTarget;
using test::JuliaCentreThrough;
using test::JuliaPointCentre;

struct Crop {
    int col, row, w, h;
    double ill = 0;  // the share of its pixels the loop alone finds ill-conditioned
};

struct View {
    const char* name;
    DeepJob job;
    std::vector<Crop> crops;
};

DeepJob Mandelbrot(std::string re, std::string im, std::string radius, std::int32_t limit) {
    DeepJob j;
    j.location.re = std::move(re);
    j.location.im = std::move(im);
    j.location.radius = std::move(radius);
    j.limit = limit;
    j.width = 640;
    j.height = 360;
    return j;
}

DeepJob Julia(double cx, double cy, std::string radius, std::int32_t limit) {
    const auto [re, im] = JuliaPointCentre(cx, cy);
    DeepJob j = Mandelbrot(re, im, std::move(radius), limit);
    j.julia = true;
    j.cx = cx;
    j.cy = cy;
    return j;
}

int Threads() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())); }

// Every pixel of the crops equals the arbitrary-precision loop under both
// settings (the exact one on every SIMD target), but for those the loop
// itself is unsure of.
void ExpectExact(const View& v) {
    for (const Crop& c : v.crops) {
        const std::vector<std::int32_t> want = deep::OracleCrop(v.job, c.col, c.row, c.w, c.h, Threads());
        const std::string crop = std::string(v.name) + " crop " + std::to_string(c.col) + "," + std::to_string(c.row);
        if (test::RecordingIllShares()) {
            int ill = 0;
            for (int k = 0; k < c.w * c.h; ++k) {
                ill += deep::IllConditioned(v.job, c.col + k % c.w, c.row + k / c.w, want[static_cast<std::size_t>(k)]);
            }
            test::PrintIllShare(crop, ill, c.w * c.h);
        }
        const auto check = [&](bool exact) {
            DeepJob job = v.job;
            job.exact = exact;
            const std::atomic<bool> cancel{false};
            const auto pic = PrepareDeep(job, cancel);
            if (!pic) {
                ADD_FAILURE() << v.name;
                return;
            }
            std::vector<std::int32_t> got(want.size());
            for (int r = 0; r < c.h; ++r) pic->CountRow(c.row + r, c.col, c.col + c.w, got.data() + r * c.w, nullptr);
            int escaped = 0, setAside = 0;
            for (int k = 0; k < c.w * c.h; ++k) {
                escaped += want[static_cast<std::size_t>(k)] < job.limit;
                if (got[static_cast<std::size_t>(k)] == want[static_cast<std::size_t>(k)]) continue;
                ++setAside;
                const int col = c.col + k % c.w, row = c.row + k / c.w;
                EXPECT_TRUE(deep::IllConditioned(job, col, row, want[static_cast<std::size_t>(k)]))
                    << v.name << (exact ? " exact" : " approximated") << " pixel " << col << "," << row << ": "
                    << got[static_cast<std::size_t>(k)] << " instead of " << want[static_cast<std::size_t>(k)];
            }
            test::ExpectSetAsideWithin(setAside, c.w * c.h, c.ill, crop + (exact ? " exact" : " approximated"));
            // A crop entirely inside shows nothing about the escapes.
            if (exact) {
                EXPECT_GT(escaped, 0) << v.name;
            }
        };
        ForEachTarget([&] { check(true); });
        check(false);
    }
}

class DeepExact : public ::testing::TestWithParam<View> {};

TEST_P(DeepExact, EveryPixelEqualsTheArbitraryPrecisionLoop) { ExpectExact(GetParam()); }

std::vector<View> Views() {
    const std::string lre = KfrLocation("l433.kfr").re, lim = KfrLocation("l433.kfr").im;
    const std::string ere = KfrLocation("e1000.kfr").re, eim = KfrLocation("e1000.kfr").im;
    const std::string fre = KfrLocation("flake.kfr").re, fim = KfrLocation("flake.kfr").im;
    const std::vector<Crop> centreAndCorner = {{316, 176, 8, 8}, {0, 0, 5, 4}, {600, 330, 4, 4}};
    std::vector<View> v = {
        // Just past where neighbouring pixels' doubles coincide.
        {"JustPastDoubles", Mandelbrot(lre, lim, "3e-14", 3000), centreAndCorner},
        // Spirals and embedded copies on the way down to a minibrot.
        {"Spiral1e20", Mandelbrot(lre, lim, "1e-20", 3000), centreAndCorner},
        {"Spiral1e50", Mandelbrot(lre, lim, "1e-50", 8000), centreAndCorner},
        {"Minibrot1e100", Mandelbrot(lre, lim, "1e-100", 20000), {{316, 176, 8, 8}, {40, 300, 6, 6}}},
        {"Flake", Mandelbrot(fre, fim, "7.80640e-158", 60000), {{316, 176, 8, 8}, {100, 20, 4, 4}}},
        // Either side of the switch to the extended exponent (spacing 2^-900).
        {"DoublesDeepest", Mandelbrot(ere, eim, "1e-265", 32000), {{316, 176, 8, 8}, {0, 359, 4, 1}}},
        {"ExtendedShallowest", Mandelbrot(ere, eim, "1e-275", 32000), {{316, 176, 8, 8}, {639, 0, 1, 4}}},
        {"Subnormal1e320", Mandelbrot(ere, eim, "1e-320", 32000), {{316, 176, 8, 8}}},
        {"E1000", Mandelbrot(ere, eim, "2e-1000", 32000), {{316, 176, 8, 8}, {5, 5, 3, 3}}},
        // A Misiurewicz point: c = i is preperiodic.
        {"Misiurewicz1e30", Mandelbrot("0", "1", "1e-30", 5000), centreAndCorner},
        {"Misiurewicz1e305", Mandelbrot("0", "1.0", "1E-305", 5000), centreAndCorner},
        // Julia sets: c = i (a dendrite), the default constant, a typed one.
        {"JuliaDendrite1e40", Julia(0, 1, "1e-40", 4000), centreAndCorner},
        {"JuliaDendrite1e310", Julia(0, 1, "1e-310", 4000), centreAndCorner},
        {"JuliaDefault1e25", Julia(-0.74543, 0.11301, "1e-25", 6000), {{316, 176, 8, 8, 1.0 / 64}, {0, 0, 5, 4}, {600, 330, 4, 4}}},
        {"JuliaDefault1e300", Julia(-0.74543, 0.11301, "1e-300", 6000), {{316, 176, 8, 8, 2.0 / 64}, {0, 0, 5, 4}, {600, 330, 4, 4}}},
        {"JuliaDefault1e1000", Julia(-0.74543, 0.11301, "1e-1000", 6000), {{316, 176, 6, 6, 1.0 / 36}}},
    };
    // (Each crop's share of pixels the loop alone finds ill-conditioned, where
    // not 0, was measured with VELTRIN_RECORD_ILL set.)
    // Centred on the plane's origin: z0 = i, deep from where fl(y + 1) meets.
    for (const char* r : {"1e-17", "1e-200"}) {
        DeepJob origin = Mandelbrot("0", "0", r, 4000);
        origin.julia = true;
        origin.cy = 1;
        v.push_back({r[3] == '1' ? "JuliaOrigin1e17" : "JuliaOrigin1e200", origin, {{316, 176, 8, 8}, {0, 0, 4, 4}}});
    }
    DeepJob typed = Julia(-0.8, 0.156, "3e-60", 4000);
    typed.location.cre = "-0.8";  // the decimal constant, not its nearest double
    typed.location.cim = "0.156";
    v.push_back({"JuliaTypedConstant", typed, centreAndCorner});
    DeepJob wide = Mandelbrot(lre, lim, "1e-50", 8000);
    wide.location.aspect = 1.5;  // non-square pixels keep their shape
    v.push_back({"WidePixels", wide, {{0, 0, 4, 4}, {636, 356, 4, 4}}});
    return v;
}

INSTANTIATE_TEST_SUITE_P(Views, DeepExact, ::testing::ValuesIn(Views()),
                         [](const auto& info) { return std::string(info.param.name); });

// Julia views whose orbit comes close to 0: the loop needs more bits than
// the view's P, so it runs at 2P + 64 and a pixel counts only where the loop
// gives the same at 2P + 128 and under a millionth-of-a-pixel move.
struct NearZero {
    const char* name;
    const char* z1;  // the first iterate of the centre's orbit
    const char* radius;
    std::int32_t limit;
    double ill[2] = {0, 0};  // the crops' shares the loop alone finds ill-conditioned
};

class JuliaNearZero : public ::testing::TestWithParam<NearZero> {};

TEST_P(JuliaNearZero, EveryPixelEqualsTheLoopAtTwiceTheBits) {
    const NearZero& c = GetParam();
    DeepJob job;
    job.julia = true;
    std::tie(job.location.re, job.location.im) = JuliaCentreThrough(0, 1, c.z1);
    job.cx = 0;
    job.cy = 1;
    job.location.radius = c.radius;
    job.limit = c.limit;
    job.width = 32;
    job.height = 18;
    const std::atomic<bool> cancel{false};
    const auto probe = PrepareDeep(job, cancel);
    ASSERT_TRUE(probe);
    const int p = static_cast<int>(ReferenceSpecOf(job).bits);
    // The reference took the bits the orbit's approach to 0 needs.
    EXPECT_GT(probe->Ref().Bits(), p + p / 2);
    for (const Crop& crop : std::vector<Crop>{{13, 7, 6, 4, c.ill[0]}, {0, 0, 3, 2, c.ill[1]}}) {
        const std::vector<std::int32_t> want = deep::OracleCrop(job, crop.col, crop.row, crop.w, crop.h, Threads(), p + 64);
        const auto unsure = [&](int col, int row, std::int32_t n) {
            constexpr double k = 1e-6;
            return deep::OracleCount(job, col, row, p + 128) != n || deep::OracleCount(job, col, row, p + 64, k, 0) != n ||
                   deep::OracleCount(job, col, row, p + 64, -k, 0) != n ||
                   deep::OracleCount(job, col, row, p + 64, 0, k) != n ||
                   deep::OracleCount(job, col, row, p + 64, 0, -k) != n;
        };
        const std::string name = std::string(c.name) + " crop " + std::to_string(crop.col) + "," + std::to_string(crop.row);
        if (test::RecordingIllShares()) {
            int ill = 0;
            for (int k = 0; k < crop.w * crop.h; ++k) {
                ill += unsure(crop.col + k % crop.w, crop.row + k / crop.w, want[static_cast<std::size_t>(k)]);
            }
            test::PrintIllShare(name, ill, crop.w * crop.h);
        }
        for (bool exact : {true, false}) {
            job.exact = exact;
            const auto pic = PrepareDeep(job, cancel);
            ASSERT_TRUE(pic);
            int escaped = 0, setAside = 0;
            for (int r = 0; r < crop.h; ++r) {
                std::vector<std::int32_t> got(static_cast<std::size_t>(crop.w));
                pic->CountRow(crop.row + r, crop.col, crop.col + crop.w, got.data(), nullptr);
                for (int k = 0; k < crop.w; ++k) {
                    const std::int32_t w = want[static_cast<std::size_t>(r * crop.w + k)];
                    escaped += w < job.limit;
                    if (got[static_cast<std::size_t>(k)] == w) continue;
                    ++setAside;
                    EXPECT_TRUE(unsure(crop.col + k, crop.row + r, w))
                        << c.name << (exact ? " exact" : " approximated") << " pixel " << crop.col + k << ","
                        << crop.row + r << ": " << got[static_cast<std::size_t>(k)] << " instead of " << w;
                }
            }
            test::ExpectSetAsideWithin(setAside, crop.w * crop.h, crop.ill, name + (exact ? " exact" : " approximated"));
            EXPECT_GT(escaped, 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orbits, JuliaNearZero,
    ::testing::Values(
        // The orbit goes through 0: z0 = (1 - i) / sqrt(2), z0^2 + i = 0.
        NearZero{"Preimage1e170", "0", "1e-170", 6000}, NearZero{"Preimage1e220", "0", "1e-220", 6000},
        NearZero{"Preimage1e260", "0", "1e-260", 6000},
        // It passes close to 0 at its first iterate, above the view's disc.
        NearZero{"Close1e150", "1e-150", "1e-200", 3000}, NearZero{"Close1e280", "1e-280", "1e-300", 3000}),
    [](const auto& info) { return std::string(info.param.name); });

// The deep path picks up where the doubles leave off: on a view doubles
// resolve well, its counts are the double kernel's at the same points.
TEST(DeepPicture, ShallowViewIsTheDoubleKernelsPicture) {
    for (bool julia : {false, true}) {
        DeepJob job = Mandelbrot("-0.7436", "0.1318", "0.001", 1500);
        job.julia = julia;
        job.cx = -0.74543;
        job.cy = 0.11301;
        job.width = 64;
        job.height = 48;
        const std::atomic<bool> cancel{false};
        const auto pic = PrepareDeep(job, cancel);
        ASSERT_TRUE(pic);
        const double s = 2 * 0.001 / (job.height - 1);
        int differ = 0;
        for (int row = 0; row < job.height; ++row) {
            std::vector<std::int32_t> got(static_cast<std::size_t>(job.width));
            pic->CountRow(row, 0, job.width, got.data(), nullptr);
            for (int col = 0; col < job.width; ++col) {
                const double px = -0.7436 + (col - (job.width - 1) / 2.0) * s;
                const double py = 0.1318 + (row - (job.height - 1) / 2.0) * s;
                const int want = julia ? JuliaCount(job.cx, job.cy, px, py, 1500) : MandelbrotCount(px, py, 1500);
                if (got[static_cast<std::size_t>(col)] != want) ++differ;
            }
        }
        // Only pixels whose double orbit has drifted (a handful at most).
        EXPECT_LE(differ, job.width * job.height / 200) << (julia ? "Julia" : "Mandelbrot");
    }
}

TEST(DeepPicture, RowsCountTheSameInPiecesWithMagnitudesOfTheEscapes) {
    DeepJob job = Mandelbrot(KfrLocation("e1000.kfr").re, KfrLocation("e1000.kfr").im, "2e-1000", 32000);
    const std::atomic<bool> cancel{false};
    const auto pic = PrepareDeep(job, cancel);
    ASSERT_TRUE(pic);
    std::vector<std::int32_t> whole(640), parts(640);
    std::vector<double> mags(640);
    pic->CountRow(100, 0, 640, whole.data(), mags.data());
    pic->CountRow(100, 0, 333, parts.data(), nullptr);
    pic->CountRow(100, 333, 640, parts.data() + 333, nullptr);
    EXPECT_EQ(whole, parts);
    for (int i = 0; i < 640; ++i) {
        if (whole[static_cast<std::size_t>(i)] < job.limit) {
            EXPECT_GE(mags[static_cast<std::size_t>(i)], 100000.0) << i;
        }
    }
    // The reference stops where the view's disc comes back round 0.
    EXPECT_LT(pic->Stats().referenceIterations, job.limit);
}

TEST(DeepPicture, MinibrotNeedsOnlyOnePeriodOfReference) {
    DeepJob job = Mandelbrot(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, "1.42516e-433", 100000000);
    const std::atomic<bool> cancel{false};
    const auto pic = PrepareDeep(job, cancel);
    ASSERT_TRUE(pic);
    EXPECT_LT(pic->Stats().referenceIterations, 60000);
    EXPECT_GT(pic->Stats().tableEntries, 0);
    std::vector<std::int32_t> row(8);
    pic->CountRow(0, 0, 8, row.data(), nullptr);  // the top row escapes soonest
    for (std::int32_t n : row) EXPECT_LT(n, job.limit);
}

TEST(DeepPicture, RefusesWhatItCannotDraw) {
    const char* radii[] = {"0", "-1e-20", "nan", "abc", "1e-10001", "", "1e-20x"};
    for (const char* r : radii) {
        EXPECT_FALSE(DeepSupported(r)) << r;
        const std::atomic<bool> cancel{false};
        EXPECT_FALSE(PrepareDeep(Mandelbrot("0", "1", r, 100), cancel)) << r;
    }
    EXPECT_TRUE(DeepSupported("1e-10000"));
    EXPECT_TRUE(DeepSupported("3.7E-1024"));
    const std::atomic<bool> cancel{false};
    EXPECT_FALSE(PrepareDeep(Mandelbrot("0", "1", "1e-30", 0), cancel));     // no limit
    EXPECT_FALSE(PrepareDeep(Mandelbrot("x", "1", "1e-30", 100), cancel));   // no centre
    DeepJob flat = Mandelbrot("0", "1", "1e-30", 100);
    flat.height = 1;
    EXPECT_FALSE(PrepareDeep(flat, cancel));
}

TEST(DeepPicture, TheReferenceStopsWhenCancelled) {
    // An orbit drawn to an attracting fixed point never escapes nor comes
    // back to 0: the reference would run to the limit, at 33,000 bits.
    for (bool julia : {false, true}) {
        DeepJob job = Mandelbrot("0.1", "0", "1e-10000", 2147483647);
        job.julia = julia;
        job.cx = 0.1;  // the Julia set's orbits are drawn to a fixed point too
        std::atomic<bool> cancel{false};
        std::atomic<int> reports{0};
        std::atomic<bool> referenceStage{true};
        const auto t0 = std::chrono::steady_clock::now();
        std::chrono::steady_clock::time_point stopped;
        std::thread stopper([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            stopped = std::chrono::steady_clock::now();
            cancel = true;
        });
        const auto pic = PrepareDeep(job, cancel, [&](DeepStage stage, double f) {
            if (stage != DeepStage::Reference || f < 0 || f > 1) referenceStage = false;
            ++reports;
        });
        const auto end = std::chrono::steady_clock::now();
        stopper.join();
        EXPECT_FALSE(pic);
        EXPECT_GT(end, t0 + std::chrono::milliseconds(250));
        // The orbit would take hours: seconds of slack keep a busy machine in.
        EXPECT_LT(end - stopped, std::chrono::seconds(5));
        EXPECT_GT(reports.load(), 2);
        EXPECT_TRUE(referenceStage.load());
    }
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

TEST(DeepPicture, ARowStopsWhenCancelled) {
    // Exact, the middle row of l433 would take minutes: about 10^8 iterations a pixel.
    DeepJob job = Mandelbrot(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, "1.42516e-433", 100000000);
    for (bool exact : {true, false}) {
        job.exact = exact;
        const std::atomic<bool> go{false};
        const auto pic = PrepareDeep(job, go);
        ASSERT_TRUE(pic);
        const std::atomic<bool> stop{true};
        std::vector<std::int32_t> row(640);
        // The whole row is 6.4e10 iterations, many minutes on one core; a
        // cancel is seen within 65536 steps of each pixel in flight, well
        // under a second even under a sanitizer on a busy machine. The bound
        // tells the two apart with room for any machine.
        const auto t0 = std::chrono::steady_clock::now();
        pic->CountRow(180, 0, 640, row.data(), nullptr, nullptr, &stop);
        EXPECT_LT(std::chrono::steady_clock::now() - t0, std::chrono::seconds(20)) << exact;
    }
}

}  // namespace
}  // namespace veltrin

// Each part of the deep engine against the arbitrary-precision loop, at
// points off any grid.

#include <gtest/gtest.h>
#include <tbb/task_arena.h>

#include <atomic>
#include <cmath>
#include <span>
#include <string>
#include <tuple>
#include <thread>
#include <vector>

#include "deep/BlaTable.h"
#include "deep/CountPoints.h"
#include "deep/DeepOracle.h"
#include "deep/DeepPicture.h"
#include "deep/JuliaPoint.h"
#include "deep/KfrLocation.h"
#include "deep/SetAside.h"
#include "deep/Reference.h"
#include "engine/EachTarget.h"

namespace veltrin::deep {
namespace {

using test::ForEachTarget;
using test::JuliaPointCentre;
using test::KfrLocation;
using test::ExpectSetAsideWithin;
using test::PrintIllShare;
using test::RecordingIllShares;

constexpr double kPi = 3.14159265358979323846;

// m 2^e with m in [0.5, 1) for 2^l.
Rn53 Pow2Of(double l) {
    const double f = std::floor(l);
    return {std::exp2(l - f) / 2, static_cast<std::int64_t>(f) + 1};
}

// A point at |offset| = 2^l and angle a, standing for texels 2^-6 of its
// distance apart (as an exponential map's are).
Point PolarPoint(double l, double a) {
    Point p;
    const Rn53 r = Pow2Of(l);
    p.e = r.e;
    p.x = r.m * std::cos(a);
    p.y = r.m * std::sin(a);
    p.h = Pow2Of(l - 6);
    return p;
}

// n points on a ring of radius 2^l, turned by an irrational angle.
std::vector<Point> Ring(double l, int n) {
    std::vector<Point> v;
    for (int k = 0; k < n; ++k) v.push_back(PolarPoint(l, 0.3 + 2 * kPi * k / n));
    return v;
}

// n points on a logarithmic spiral from 2^from down to 2^to.
std::vector<Point> Spiral(double from, double to, int n) {
    std::vector<Point> v;
    for (int k = 0; k < n; ++k) v.push_back(PolarPoint(from + (to - from) * k / (n - 1), 2.39996 * k));
    return v;
}

// P, the bits a point's scale needs (as a view's spacing does).
std::int64_t BitsOf(const Point& p) { return 1 - p.h.e + 64; }

std::int64_t Finest(const std::vector<Point>& points) {
    std::int64_t b = 64;
    for (const Point& p : points) b = std::max(b, BitsOf(p));
    return b;
}

double Largest(const std::vector<Point>& points) {
    double l = -1e300;
    for (const Point& p : points) l = std::max(l, Log2Abs(p));
    return l;
}

// The reference of a dive's deepest view stops where the smallest disc
// holds 0, so that it serves every point above it.
double Smallest(const std::vector<Point>& points) {
    double l = 1e300;
    for (const Point& p : points) l = std::min(l, Log2Abs(p));
    return l;
}

int Threads() { return static_cast<int>(std::max(2u, std::thread::hardware_concurrency())); }

// The loop's counts at 2P + 64 bits, on every core.
std::vector<std::int32_t> OracleOf(const ReferenceSpec& req, const std::vector<Point>& points) {
    std::vector<std::int32_t> out(points.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t k; (k = next.fetch_add(1)) < points.size();) {
            out[k] = OraclePointCount(req, points[k], 2 * BitsOf(points[k]) + 64);
        }
    };
    std::vector<std::thread> pool;
    for (int i = 1; i < Threads(); ++i) pool.emplace_back(work);
    work();
    for (auto& t : pool) t.join();
    return out;
}

// A point the loop itself is unsure of: its count changes at 2P + 128 bits
// or under a move of h 1e-6 along an axis.
bool Unsure(const ReferenceSpec& req, const Point& p, std::int32_t count) {
    return IllConditioned(req, p, 2 * BitsOf(p) + 64, 2 * BitsOf(p) + 128, count);
}

struct Case {
    const char* name;
    ReferenceSpec req;  // bits and stop radius are set from the points
    std::vector<Point> points;
    double ill = 0;  // the share of the points the loop alone is unsure of
};

ReferenceSpec Mandelbrot(std::string re, std::string im, std::int32_t limit) {
    ReferenceSpec s;
    s.re = std::move(re);
    s.im = std::move(im);
    s.limit = limit;
    return s;
}

std::vector<Point> Joined(std::vector<std::vector<Point>> parts) {
    std::vector<Point> v;
    for (auto& p : parts) v.insert(v.end(), p.begin(), p.end());
    return v;
}

class Parts : public ::testing::TestWithParam<Case> {};

// Every point's count, with and without the table (the exact loop on every
// SIMD target), equals the loop's but for the points it is unsure of. The
// table is built for half the largest offset, so the outer points are
// counted without steps: one step per iteration.
TEST_P(Parts, EveryPointEqualsTheArbitraryPrecisionLoop) {
    const Case& c = GetParam();
    ReferenceSpec req = c.req;
    req.bits = Finest(c.points);
    req.log2StopRadius = Smallest(c.points);
    const std::atomic<bool> cancel{false};
    const auto ref = ComputeReference(req, cancel);
    ASSERT_TRUE(ref);
    const auto table = BuildBlaTable(*ref, Largest(c.points) - 1, cancel);
    ASSERT_TRUE(table);
    const std::vector<std::int32_t> want = OracleOf(req, c.points);
    const int count = static_cast<int>(c.points.size());
    if (RecordingIllShares()) {
        int ill = 0;
        for (int k = 0; k < count; ++k) ill += Unsure(req, c.points[static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]);
        PrintIllShare(c.name, ill, count);
    }
    const auto check = [&](const BlaTable* t) {
        std::vector<std::int32_t> got(c.points.size());
        Channels out;
        out.count = got.data();
        CountPoints(*ref, t, c.points, req.limit, out);
        int escaped = 0, setAside = 0;
        for (std::size_t k = 0; k < got.size(); ++k) {
            escaped += want[k] < req.limit;
            if (got[k] == want[k]) continue;
            ++setAside;
            EXPECT_TRUE(Unsure(req, c.points[k], want[k]))
                << c.name << (t ? " table" : " exact") << " point " << k << ": " << got[k] << " instead of "
                << want[k];
        }
        EXPECT_GT(escaped, 0);
        ExpectSetAsideWithin(setAside, count, c.ill, std::string(c.name) + (t ? " table" : " exact"));
        if (!t) return;
        for (std::size_t k = 0; k < got.size(); ++k) {
            if (!(Log2Abs(c.points[k]) > t->Log2DcMax()) || got[k] == req.limit) continue;
            std::int64_t steps = 0;
            std::int32_t n = 0;
            Channels one;
            one.count = &n;
            CountPoints(*ref, t, std::span(&c.points[k], 1), req.limit, one, &steps);
            EXPECT_EQ(steps, n) << c.name << " point " << k << " above the table's |dc|";
        }
    };
    ForEachTarget([&] { check(nullptr); });
    check(table.get());
}

std::vector<Case> Cases() {
    const std::string lre = KfrLocation("l433.kfr").re, lim = KfrLocation("l433.kfr").im;
    const std::string ere = KfrLocation("e1000.kfr").re, eim = KfrLocation("e1000.kfr").im;
    ReferenceSpec dendrite;
    dendrite.julia = true;
    std::tie(dendrite.re, dendrite.im) = JuliaPointCentre(0, 1);
    dendrite.cx = 0;
    dendrite.cy = 1;
    dendrite.limit = 3000;
    return {
        // From just past doubles down a minibrot's spiral.
        {"MinibrotSpiral", Mandelbrot(lre, lim, 8000), Joined({Spiral(-46, -200, 20), Ring(-120, 6)}), 1.0 / 26},
        // One call across the switch to extended exponents (2^-900).
        {"AcrossExtended", Mandelbrot(ere, eim, 32000), Joined({Spiral(-870, -940, 6), Ring(-1200, 4)})},
        // Deep: the differences far below the smallest double.
        {"Deepest", Mandelbrot(ere, eim, 32000), Spiral(-3000, -3300, 5)},
        {"JuliaRingsAndSpiral", dendrite, Joined({Spiral(-60, -1000, 16), Ring(-500, 6)})},
    };
}

INSTANTIATE_TEST_SUITE_P(Points, Parts, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// The channels are the count's companions: the same counts whatever else is
// asked, |z|^2 at the escape, mu - n that adds back to mu bit for bit, and
// the derivative's room (not yet filled).
TEST(Channels, HoldWhatTheColouringNeeds) {
    ReferenceSpec req = Mandelbrot(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, 3000);
    const std::vector<Point> points = Joined({Ring(-60, 5), Ring(-70, 5)});
    req.bits = Finest(points);
    req.log2StopRadius = Largest(points);
    const std::atomic<bool> cancel{false};
    const auto ref = ComputeReference(req, cancel);
    ASSERT_TRUE(ref);
    const std::size_t n = points.size();
    std::vector<std::int32_t> alone(n), counts(n);
    std::vector<double> mags(n), smooth(n), derivative(2 * n, 0.0);
    Channels one;
    one.count = alone.data();
    CountPoints(*ref, nullptr, points, req.limit, one);
    const Channels all{counts.data(), mags.data(), smooth.data(), derivative.data()};
    CountPoints(*ref, nullptr, points, req.limit, all);
    EXPECT_EQ(alone, counts);
    int escaped = 0;
    for (std::size_t k = 0; k < n; ++k) {
        if (counts[k] == req.limit) continue;
        ++escaped;
        EXPECT_GE(mags[k], 100000.0);
        EXPECT_EQ(counts[k] + smooth[k], SmoothMu(counts[k], mags[k]));
        // The derivative is filled for escaped points (checked against MPFR in DistanceTest).
        EXPECT_TRUE(std::isfinite(derivative[2 * k]) && std::isfinite(derivative[2 * k + 1]));
    }
    EXPECT_GT(escaped, 0);
    // Smooth values alone: the magnitudes are worked out on the side.
    std::vector<double> smoothAlone(n);
    Channels s;
    s.smooth = smoothAlone.data();
    CountPoints(*ref, nullptr, points, req.limit, s);
    for (std::size_t k = 0; k < n; ++k) {
        if (counts[k] < req.limit) EXPECT_EQ(smoothAlone[k], smooth[k]);
    }
}

// mu - n is exact across the range of counts and escape magnitudes, so the
// colours of mu are those SmoothMu gives.
TEST(Channels, SmoothFractionAddsBackExactly) {
    for (std::int32_t n : {0, 1, 2, 3, 5, 7, 8, 9, 100, 65535, 2147483646}) {
        for (double m : {100000.0, 123456.789, 1e9, 9.99e19, 1e300, HUGE_VAL, std::nan("")}) {
            EXPECT_EQ(n + SmoothFraction(n, m), SmoothMu(n, m)) << n << " " << m;
        }
    }
}

// The table is the same on one thread as on many.
TEST(BlaTable, IsTheSameOnAnyNumberOfThreads) {
    ReferenceSpec req = Mandelbrot(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, 20000);
    req.bits = 400;
    req.log2StopRadius = -330;
    const std::atomic<bool> cancel{false};
    const auto ref = ComputeReference(req, cancel);
    ASSERT_TRUE(ref);
    const auto many = BuildBlaTable(*ref, -330, cancel);
    std::shared_ptr<const BlaTable> one;
    tbb::task_arena(1).execute([&] { one = BuildBlaTable(*ref, -330, cancel); });
    ASSERT_TRUE(many && one);
    ASSERT_GT(many->Entries(), 0);
    const auto& a = many->Critical().levels;
    const auto& b = one->Critical().levels;
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
        ASSERT_EQ(a[k].size(), b[k].size());
        for (std::size_t i = 0; i < a[k].size(); ++i) {
            ASSERT_EQ(a[k][i].rm, b[k][i].rm);
            ASSERT_EQ(a[k][i].re, b[k][i].re);
            ASSERT_EQ(a[k][i].ax, b[k][i].ax);
            ASSERT_EQ(a[k][i].by, b[k][i].by);
        }
    }
    const std::atomic<bool> stop{true};
    EXPECT_FALSE(BuildBlaTable(*ref, -330, stop));
}

// An orbit that passes 2^-940 from 0 and then grows by 3 a step: the step
// of 1024 iterations from Z_1 has a radius of normal doubles, A near 2^680
// and B near 2^1620, beyond doubles. Offsets held in doubles never take it
// (the centre itself got a NaN from it and escaped early); extended ones
// take it with the extended B and count as the exact steps do.
TEST(BlaTable, AStepBeyondDoublesIsTakenWithTheExtendedExponentOnly) {
    constexpr std::int64_t kLen = 1100;
    Orbit crit;
    crit.len = kLen;
    crit.x.assign(kLen + 1, 1.5);
    crit.y.assign(kLen + 1, 0.0);
    crit.x[0] = 0;
    crit.x[1] = 0x1p-940;
    Orbit extended = crit;
    for (std::int64_t m = 0; m <= kLen; ++m) extended.fe.push_back(FromDouble(crit.x[m], crit.y[m]));
    ReferenceSpec req;
    const std::atomic<bool> cancel{false};
    constexpr std::int32_t kLimit = 5000;
    const auto countOf = [&](const Reference& ref, const BlaTable* table, const Point& p, std::int64_t& steps) {
        std::int32_t n = -1;
        Channels out;
        out.count = &n;
        steps = 0;
        CountPoints(ref, table, std::span<const Point>(&p, 1), kLimit, out, &steps, nullptr);
        return n;
    };
    const auto beyond = [](const BlaTable& t) {
        for (const auto& level : t.Critical().levels) {
            for (const BlaStep& s : level) {
                if (s.rd > 0 && (s.ae >= 1024 || s.be >= 1024)) return true;
            }
        }
        return false;
    };
    std::int64_t steps = 0, exactSteps = 0;

    const auto plain = RestoreReference(req, 64, 0, crit, Orbit{});
    const auto table = BuildBlaTable(*plain, -3000, cancel);
    ASSERT_TRUE(table && beyond(*table));
    const Point centre;  // the reference's own point: inside every step
    EXPECT_EQ(countOf(*plain, table.get(), centre, steps), countOf(*plain, nullptr, centre, exactSteps));
    EXPECT_LT(steps, exactSteps);

    const auto deep = RestoreReference(req, 64, 0, extended, Orbit{});
    const auto steep = BuildBlaTable(*deep, -3000, cancel);
    const auto none = BuildBlaTable(*deep, -4000, cancel);  // the point is beyond its |dc|
    ASSERT_TRUE(steep && none && beyond(*steep));
    Point tiny;
    tiny.x = 0.5;
    tiny.e = -3001;
    tiny.h = {0.5, -3006};
    const std::int32_t n = countOf(*deep, steep.get(), tiny, steps);
    EXPECT_EQ(n, countOf(*deep, none.get(), tiny, exactSteps));
    EXPECT_GT(n, kLen);
    EXPECT_LT(steps, exactSteps / 100);
}

// A picture's orbits, their lane copy and its table within its memory, at
// their peak too: interior views at a limit of 10^8 end their orbits at their
// share and get no table; a long escaping orbit keeps what fits of its table.
TEST(PictureMemory, OrbitsLanesAndTableStayWithinThePicturesBytes) {
    constexpr std::int64_t kBudget = std::int64_t{1} << 20;
    struct Case {
        const char* what;
        ReferenceSpec req;
        bool atShare;
    };
    ReferenceSpec cardioid = Mandelbrot("-0.1", "0.1", 100000000);
    ReferenceSpec julia = cardioid;
    julia.julia = true;
    julia.re = "0.05";
    julia.im = "0";
    julia.cre = "-0.1";
    julia.cim = "0.1";
    for (ReferenceSpec* s : {&cardioid, &julia}) {
        s->bits = 170;
        s->log2StopRadius = -100;  // a radius of 1e-30
    }
    ReferenceSpec escaping = Mandelbrot(KfrLocation("l433.kfr").re, KfrLocation("l433.kfr").im, 20000);
    escaping.bits = 400;
    escaping.log2StopRadius = -330;
    const Case cases[] = {{"cardioid interior", cardioid, true},
                          {"Julia interior", julia, true},
                          {"escaping orbit", escaping, false}};
    const std::atomic<bool> cancel{false};
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        c.req.maxBytes = kBudget;
        const auto ref = ComputeReference(c.req, cancel);
        ASSERT_TRUE(ref);
        EXPECT_EQ(ref->EndedAtShare(), c.atShare);
        // An attracting cycle shrinks the spacing without end: the bits stay bounded.
        EXPECT_LE(ref->Bits(), 4 * c.req.bits + 1024);
        EXPECT_LE(ref->PeakBytes(), c.req.maxBytes);
        EXPECT_LE(ref->Bytes(), c.req.maxBytes / 2);
        const auto table = BuildBlaTable(*ref, -100, cancel);
        ASSERT_TRUE(table);
        EXPECT_LE(ref->Bytes() + table->Bytes(), c.req.maxBytes);
        if (c.atShare) {
            EXPECT_GT(ref->Bytes(), c.req.maxBytes / 4);  // the share is used, not wasted
            EXPECT_LT(ref->Iterations(), c.req.limit);
            EXPECT_EQ(table->Entries(), 0);
        } else {
            EXPECT_GT(table->Entries(), 0);
            EXPECT_GT(table->Critical().lowest, 1);  // the lowest levels left out
        }
    }
}

// The cache holds its bytes, the least recently used going first.
TEST(ReferenceCache, HoldsItsBytesTheLeastRecentlyUsedFirstOut) {
    const auto refAt = [](const char* re) {
        ReferenceSpec req = Mandelbrot(re, "0", 1000);
        Orbit o;
        o.len = 999;
        o.x.assign(1000, 0.0);
        o.y.assign(1000, 0.0);
        return RestoreReference(req, 64, 0, o, Orbit{});
    };
    const auto a = refAt("0.1"), b = refAt("0.2"), c = refAt("0.3");
    ReferenceCache cache(8, 2 * a->Bytes());
    cache.Keep(a);
    cache.Keep(b);
    ASSERT_EQ(cache.Find(a->Req()), a);  // now the most recently used
    cache.Keep(c);
    EXPECT_EQ(cache.Find(b->Req()), nullptr);
    EXPECT_EQ(cache.Find(a->Req()), a);
    EXPECT_EQ(cache.Find(c->Req()), c);
    EXPECT_EQ(cache.Bytes(), 2 * a->Bytes());
    ReferenceCache tiny(8, a->Bytes() - 1);
    tiny.Keep(a);
    EXPECT_EQ(tiny.Bytes(), 0);
}

DeepJob JobOf(std::string radius, int width, int height, std::int32_t limit) {
    DeepJob j;
    j.location.re = KfrLocation("l433.kfr").re;
    j.location.im = KfrLocation("l433.kfr").im;
    j.location.radius = std::move(radius);
    j.width = width;
    j.height = height;
    j.limit = limit;
    return j;
}

// A dive's deepest view prepares the one reference: a view 100 octaves
// shallower, of another size and a lower limit, takes it with no second
// orbit and still equals the loop on every pixel it is sure of.
TEST(ReferenceCache, TheDeepestViewsReferenceServesShallowerViews) {
    constexpr double kIllShare = 0;  // of the 16 x 9 pixels, by the loop alone
    ReferenceCache cache;
    const std::atomic<bool> cancel{false};
    const auto deepest = PrepareDeep(JobOf("1e-130", 32, 18, 20000), cancel, {}, &cache);
    ASSERT_TRUE(deepest);
    const std::int64_t orbits = OrbitsComputed();
    // 1e-130 * 2^100
    const DeepJob shallow = JobOf("1.2676506002282294e-100", 16, 9, 12000);
    for (bool exact : {false, true}) {
        DeepJob job = shallow;
        job.exact = exact;
        const auto pic = PrepareDeep(job, cancel, {}, &cache);
        ASSERT_TRUE(pic);
        EXPECT_EQ(OrbitsComputed(), orbits);
        EXPECT_EQ(&pic->Ref(), &deepest->Ref());
        const std::vector<std::int32_t> want = OracleCrop(job, 0, 0, 16, 9, Threads());
        if (RecordingIllShares() && !exact) {
            int ill = 0;
            for (int k = 0; k < 16 * 9; ++k) ill += IllConditioned(job, k % 16, k / 16, want[static_cast<std::size_t>(k)]);
            PrintIllShare("l433 at 1.27e-100, 16 x 9", ill, 16 * 9);
        }
        int setAside = 0;
        for (int row = 0; row < 9; ++row) {
            std::vector<std::int32_t> got(16);
            pic->CountRow(row, 0, 16, got.data(), nullptr);
            for (int col = 0; col < 16; ++col) {
                const std::int32_t w = want[static_cast<std::size_t>(row * 16 + col)];
                if (got[static_cast<std::size_t>(col)] == w) continue;
                ++setAside;
                EXPECT_TRUE(IllConditioned(job, col, row, w)) << col << "," << row << (exact ? " exact" : "");
            }
        }
        ExpectSetAsideWithin(setAside, 16 * 9, kIllShare, exact ? "exact" : "approximated");
    }
    // What it does not serve: a higher limit, a deeper view, another centre
    // text (even of the same value), another kind.
    DeepJob higher = shallow, deeper = JobOf("1e-140", 16, 9, 12000), retyped = shallow, julia = shallow;
    higher.limit = 20001;
    retyped.location.re += "0";
    julia.julia = true;
    for (const DeepJob& job : {higher, deeper, retyped, julia}) {
        const std::int64_t before = OrbitsComputed();
        EXPECT_FALSE(cache.Find(ReferenceSpecOf(job)));
        EXPECT_TRUE(PrepareDeep(job, cancel, {}, &cache));
        EXPECT_GT(OrbitsComputed(), before) << job.location.radius << " " << job.limit;
    }
}

// Diving in, each deeper reference replaces the shallower ones it serves: a
// cache of two keeps the dive's deepest while another place comes and goes.
TEST(ReferenceCache, ADiveKeepsItsDeepestReference) {
    ReferenceCache cache(2);
    const std::atomic<bool> cancel{false};
    for (const char* r : {"1e-60", "1e-80", "1e-100"}) ASSERT_TRUE(PrepareDeep(JobOf(r, 16, 9, 2000), cancel, {}, &cache));
    DeepJob elsewhere = JobOf("1e-60", 16, 9, 2000);
    elsewhere.location.im = "0.1";
    ASSERT_TRUE(PrepareDeep(elsewhere, cancel, {}, &cache));
    const std::int64_t orbits = OrbitsComputed();
    for (const char* r : {"1e-60", "1e-90", "1e-100"}) ASSERT_TRUE(PrepareDeep(JobOf(r, 16, 9, 2000), cancel, {}, &cache));
    EXPECT_EQ(OrbitsComputed(), orbits);
}

}  // namespace
}  // namespace veltrin::deep

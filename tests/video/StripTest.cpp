#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "DiveFixtures.h"
#include "engine/EachTarget.h"
#include "video/DiveReference.h"
#include "video/PlanFile.h"
#include "video/Strip.h"
#include "video/StripFile.h"

namespace veltrin::video {
namespace {

using test::DiveTo;

struct Dive {
    Plan plan;
    std::shared_ptr<const deep::Reference> ref;
    TexelMap map;
};

Dive Prepare(const DiveSettings& s) {
    Dive d;
    d.plan = PlanGeometry(s);
    std::atomic<bool> cancel{false};
    d.ref = ComputeReference(d.plan.strip, cancel);
    EXPECT_TRUE(d.ref);
    d.plan.strip.limits = StripLimits(d.plan.strip, *d.ref);
    d.map = MakeTexelMap(d.plan.strip.columns, d.plan.strip.rows);
    return d;
}

TEST(DiveTexels, AnglesAreCorrectlyRoundedAndSymmetric) {
    const TexelMap m = MakeTexelMap(120, 13);
    for (int u = 0; u < 120; ++u) {
        // cos and sin of 2 pi (u + 1/2) / U mirror about the real axis and
        // the imaginary one, bit for bit, when each is rounded correctly.
        EXPECT_EQ(m.cos[static_cast<std::size_t>(119 - u)], m.cos[static_cast<std::size_t>(u)]) << u;
        EXPECT_EQ(m.sin[static_cast<std::size_t>(119 - u)], -m.sin[static_cast<std::size_t>(u)]) << u;
        EXPECT_EQ(m.cos[static_cast<std::size_t>((u + 60) % 120)], -m.cos[static_cast<std::size_t>(u)]) << u;
    }
    EXPECT_EQ(m.scale[0], 1.0);
    for (int v = 1; v < 13; ++v) EXPECT_LT(m.scale[static_cast<std::size_t>(v)], m.scale[static_cast<std::size_t>(v - 1)]);
    EXPECT_GT(m.scale[12], 0.5);
}

// Every well-conditioned texel of a crop equals the MPFR loop at its
// point; returns how many of the crop's texels escaped.
int ExpectCropExact(const Dive& d, const StripChannels& c, int j, int u0, int v0, int w, int h) {
    int ill = 0, escaped = 0;
    for (int v = v0; v < v0 + h; ++v) {
        for (int du = 0; du < w; ++du) {
            const int u = (u0 + du) % d.plan.strip.columns;
            const std::uint32_t got =
                c.n[static_cast<std::size_t>(v) * static_cast<std::size_t>(c.columns) + static_cast<std::size_t>(u)];
            double wantDe = 0;
            const std::uint32_t want =
                test::OracleTexel(d.plan.strip, d.map, j, u, v, 0, 0, 0, d.plan.strip.distance ? &wantDe : nullptr);
            escaped += want != kInside;
            if (got == want) {
                if (d.plan.strip.distance && want != kInside) {
                    // The estimate from the derivative channel, against the
                    // derivative carried in arbitrary precision.
                    const double de = c.de[static_cast<std::size_t>(v) * static_cast<std::size_t>(c.columns) +
                                           static_cast<std::size_t>(u)];
                    EXPECT_NEAR(de / wantDe, 1.0, 1e-5) << "DE of texel " << u << "," << v << " n=" << got;
                }
                continue;
            }
            if (test::IllConditioned(d.plan.strip, d.map, j, u, v, want)) {
                ++ill;
                continue;
            }
            ADD_FAILURE() << "texel " << u << "," << v << ": " << got << " != " << want;
        }
    }
    EXPECT_LE(ill, w * h / 10);
    return escaped;
}

TEST(DiveStrips, EqualTheArbitraryPrecisionLoopAtEveryDepth) {
    struct Case {
        const char* kfr;
        bool julia, exact, distance;
        std::int32_t limit;
        std::vector<int> strips;  // -1: the last
        int crop;                 // texels per crop row
    };
    const Case cases[] = {
        // Differences in doubles: shallow, deeper, where texels start to
        // stay inside, and the last frame's.
        {"flake.kfr", false, false, false, 20000, {0, 260, 470, -1}, 8},
        {"flake.kfr", false, true, false, 20000, {120, 470}, 8},
        // With the distance estimate, from the derivative channel: in doubles,
        // with the extended exponent, a Julia set, and through the table's steps.
        {"flake.kfr", false, false, true, 20000, {200, 470}, 8},
        {"flake.kfr", false, true, true, 20000, {120}, 8},
        {"e1000.kfr", false, false, true, 32000, {3000}, 3},
        {"flake.kfr", true, false, true, 2000, {40}, 8},
        // Below 2^-850: the extended exponent.
        {"e1000.kfr", false, false, false, 32000, {3000, -1}, 3},
        {"flake.kfr", true, false, false, 2000, {4, 60}, 8},
        {"flake.kfr", true, true, false, 2000, {30}, 8},
    };
    for (const Case& k : cases) {
        DiveSettings s = DiveTo(k.kfr, k.limit);
        s.exact = k.exact;
        s.distance = k.distance;
        if (k.julia) {
            // A Julia set of its own, dived into at a shallow radius.
            s.julia = true;
            s.re = "0.02";
            s.im = "0.31";
            s.cre = "-0.7269";
            s.cim = "0.1889";
            s.radius = "1e-18";
        }
        const Dive d = Prepare(s);
        int escaped = 0;
        for (int j : k.strips) {
            if (j < 0) j = d.plan.strip.strips - 1;
            SCOPED_TRACE(std::string(k.kfr) + (k.julia ? " julia" : "") + " strip " + std::to_string(j));
            StripChannels c;
            ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, j, c));
            // Two crops: one across u's wrap at the outer radius, one at the inner.
            const int U = d.plan.strip.columns, V = d.plan.strip.rows;
            escaped += ExpectCropExact(d, c, j, U - k.crop / 2, 0, k.crop, 2);
            escaped += ExpectCropExact(d, c, j, U / 3, V - 2, k.crop, 2);
        }
        EXPECT_GT(escaped, 0) << k.kfr;
    }
}

TEST(DiveStrips, SameBytesOnAnyThreadCountAndReadBack) {
    DiveSettings s = DiveTo("flake.kfr", 20000);
    Dive d = Prepare(s);
    // The first strip where some texels stay inside and some escape.
    int j = 440;
    for (StripChannels probe; j < d.plan.strip.strips; j += 4) {
        ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, j, probe));
        const auto in = std::count(probe.n.begin(), probe.n.end(), kInside);
        if (in > 0 && in < static_cast<long>(probe.n.size())) break;
    }
    // Every SIMD target gives the same texels (the exact setting, all in
    // the lane kernel).
    StripPart exact = d.plan.strip;
    exact.exact = true;
    StripChannels first;
    ASSERT_TRUE(RenderStrip(exact, *d.ref, d.map, j, first));
    test::ForEachTarget([&] {
        StripChannels c;
        ASSERT_TRUE(RenderStrip(exact, *d.ref, d.map, j, c, nullptr, 2));
        EXPECT_TRUE(c == first);
    });
    d.plan.strip.distance = true;
    StripChannels one, many;
    ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, j, one, nullptr, 1));
    ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, j, many, nullptr, 3));
    EXPECT_TRUE(one == many);
    const StripHeader h{StripPartHash(d.plan.strip), j, d.plan.strip.columns, d.plan.strip.rows,
                        static_cast<int>(d.plan.strip.topExponent), d.plan.strip.limits[static_cast<std::size_t>(j)], true};
    const std::vector<std::uint8_t> bytes = EncodeStrip(one, h);
    EXPECT_EQ(bytes, EncodeStrip(many, h));
    const StripRead r = DecodeStrip(bytes.data(), bytes.size());
    ASSERT_TRUE(r.Ok()) << r.error;
    EXPECT_TRUE(r.header == h);
    EXPECT_TRUE(*r.channels == one);
    // Inside texels and escaped ones both occur, with their smooth part.
    int inside = 0, escaped = 0;
    for (std::size_t i = 0; i < one.n.size(); ++i) {
        if (one.n[i] == kInside) {
            ++inside;
            EXPECT_EQ(one.nf[i], 0.0f);
            EXPECT_EQ(one.de[i], 0.0f);
        } else {
            ++escaped;
            EXPECT_GT(one.nf[i], -3.0f);  // the kernels escape at |z|^2 = 1e5
            EXPECT_LT(one.nf[i], 0.0f);
            EXPECT_GT(one.de[i], 0.0f);
        }
    }
    EXPECT_GT(escaped, 0);
    EXPECT_GT(inside, 0);
}

TEST(DiveStrips, ReaderRefusesDamagedFiles) {
    const Dive d = Prepare(DiveTo("flake.kfr", 300));
    StripChannels c;
    ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, 100, c));
    const std::vector<std::uint8_t> good =
        EncodeStrip(c, {"abc", 100, c.columns, c.rows, static_cast<int>(d.plan.strip.topExponent), 300, false});
    std::vector<std::uint8_t> flipped = good;
    flipped[flipped.size() - 40] ^= 0x5A;
    std::vector<std::uint8_t> noise(good.size(), 0x42);
    for (const std::vector<std::uint8_t>* bad : {&flipped, &noise}) EXPECT_FALSE(DecodeStrip(bad->data(), bad->size()).Ok());
    for (const std::size_t cut : {std::size_t{0}, std::size_t{10}, good.size() / 2, good.size() - 1})
        EXPECT_FALSE(DecodeStrip(good.data(), cut).Ok()) << cut;
    // An attribute that states 2 GiB in a few bytes is refused before it is read.
    std::vector<std::uint8_t> huge = {0x76, 0x2f, 0x31, 0x01, 0x02, 0, 0, 0, 'x', 0, 'b', 'l', 'o', 'b', 0,
                                      0xff, 0xff, 0xff, 0x7f};
    huge.resize(64, 0);
    EXPECT_FALSE(DecodeStrip(huge.data(), huge.size()).Ok());
}

bool SameOrbit(const deep::Orbit& a, const deep::Orbit& b) {
    if (a.x != b.x || a.y != b.y || a.len != b.len || a.fe.size() != b.fe.size()) return false;
    for (std::size_t i = 0; i < a.fe.size(); ++i)
        if (a.fe[i].x != b.fe[i].x || a.fe[i].y != b.fe[i].y || a.fe[i].e != b.fe[i].e) return false;
    return true;
}

TEST(DiveReference, FileReadsBackAndRefusesDamageAndOtherPlans) {
    for (const char* kfr : {"flake.kfr", "e1000.kfr"}) {
        DiveSettings s = DiveTo(kfr, 300);
        s.julia = std::string(kfr) == "flake.kfr";
        const Dive d = Prepare(s);
        const std::string key = ReferenceKey(d.plan.strip);
        const std::vector<std::uint8_t> bytes = EncodeReference(*d.ref, key);
        std::string error;
        const auto back = DecodeReference(bytes.data(), bytes.size(), d.plan.strip, key, error);
        ASSERT_TRUE(back) << error;
        EXPECT_TRUE(SameOrbit(back->Critical(), d.ref->Critical()) && SameOrbit(back->Centre(), d.ref->Centre()));
        EXPECT_EQ(back->Bits(), d.ref->Bits());
        EXPECT_EQ(back->Log2Shrink(), d.ref->Log2Shrink());
        EXPECT_EQ(back->Critical().fe.empty(), std::string(kfr) == "flake.kfr");
        // A strip from the file's reference is the strip from the computed one.
        StripChannels a, b;
        ASSERT_TRUE(RenderStrip(d.plan.strip, *d.ref, d.map, 5, a));
        ASSERT_TRUE(RenderStrip(d.plan.strip, *back, d.map, 5, b));
        EXPECT_TRUE(a == b);
        std::vector<std::uint8_t> damaged = bytes;
        damaged[bytes.size() / 2] ^= 1;
        EXPECT_FALSE(DecodeReference(damaged.data(), damaged.size(), d.plan.strip, key, error));
        EXPECT_FALSE(DecodeReference(bytes.data(), bytes.size() - 8, d.plan.strip, key, error));
        EXPECT_FALSE(DecodeReference(bytes.data(), bytes.size(), d.plan.strip, std::string(64, '0'), error));
    }
}

TEST(DiveLimits, AutomaticLimitsLoseAtMostOneTexelInAThousand) {
    DiveSettings s = DiveTo("flake.kfr", 60000);  // the location's own limit
    const Dive autoDive = Prepare(s);
    s.limitRule = LimitRule::Fixed;
    const Dive fixed = Prepare(s);
    const std::vector<std::int32_t>& l = autoDive.plan.strip.limits;
    for (std::size_t j = 1; j < l.size(); ++j) EXPECT_GE(l[j], l[j - 1]);
    for (int j = FirstFinalStrip(autoDive.plan.strip); j < autoDive.plan.strip.strips; ++j)
        EXPECT_EQ(l[static_cast<std::size_t>(j)], 60000);
    EXPECT_LT(l[0], 60000);
    // Texels inside under L_j that escape under the target's limit.
    for (const int j : {0, 40, 78, 130, 260, 400}) {
        StripChannels a, f;
        ASSERT_TRUE(RenderStrip(autoDive.plan.strip, *autoDive.ref, autoDive.map, j, a));
        ASSERT_TRUE(RenderStrip(fixed.plan.strip, *fixed.ref, fixed.map, j, f));
        std::size_t lost = 0;
        for (std::size_t i = 0; i < a.n.size(); ++i) {
            if (a.n[i] != kInside) {
                EXPECT_EQ(a.n[i], f.n[i]);
            }
            lost += a.n[i] == kInside && f.n[i] != kInside;
        }
        EXPECT_LE(lost * 1000, a.n.size()) << "strip " << j << " limit " << l[static_cast<std::size_t>(j)];
    }
}

}  // namespace
}  // namespace veltrin::video

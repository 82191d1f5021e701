/*
 * Checks how dive settings become a plan and how that plan survives as text. DiveTo supplies
 * settings, PlanGeometry turns them into a strip part (columns, rows, strips, exponents) and a
 * frame part (one radius per frame), and CurveOf, PlanText and ReadPlan work from those parts.
 * Radii are held as decimal text, so the tests compare them as base-2 logarithms, where one unit
 * is one octave of zoom. The per-strip limits are filled in by hand where a plan has to be written
 * out.
 */
#include <gtest/gtest.h>
#include <mpfr.h>

#include <cmath>
#include <string>

#include "DiveFixtures.h"
#include "video/Plan.h"
#include "video/PlanFile.h"

namespace veltrin::video {
namespace {

using test::DiveTo;

// Parses through MPFR because a dive's radius can lie far below the smallest double.
// mpfr_get_d_2exp splits the value into m in [0.5, 1) and a power e, so "2" gives m = 0.5, e = 2
// and the result 2 - 1 = 1. The value must be positive for the logarithm to be finite.
double Log2Text(const std::string& t) {
    mpfr_t x;
    mpfr_init2(x, 128);
    mpfr_strtofr(x, t.c_str(), nullptr, 10, MPFR_RNDN);
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
    mpfr_clear(x);
    return static_cast<double>(e) + std::log2(m);
}

TEST(DivePlan, FullHdGeometryCostsAFractionOfEveryFrame) {
    const DiveSettings s = DiveTo("l433.kfr", 1000, 1920, 1080);
    ASSERT_EQ(CheckSettings(s), "");
    const Plan p = PlanGeometry(s);
    EXPECT_EQ(p.strip.columns, 6928);
    EXPECT_EQ(p.strip.rows, 764);
    // One strip per octave at one octave a second: its texels against the
    // pixels of the second's frames.
    EXPECT_LE(static_cast<double>(p.strip.columns) * p.strip.rows, 1920.0 * 1080 * 60 / (20 * 1.0));
    // The first frame's farthest sample lies inside 2^e0, and not inside 2^(e0 - 1).
    const double top = std::log2(2 * std::hypot(1920.0, 1080.0) / 1079);
    // The hypotenuse is about 2203, so top is log2(4.08), about 2.03, and the two bounds leave 3
    // as the only whole exponent.
    EXPECT_GE(static_cast<double>(p.strip.topExponent), top);
    EXPECT_LT(static_cast<double>(p.strip.topExponent - 1), top);
    // The innermost radius is under half a pixel of the last frame, the one before it not.
    const double half = Log2Text(s.radius) - std::log2(1079.0);
    // The two bounds fix the strip count from both sides: one strip fewer fails the first, one
    // more fails the second.
    EXPECT_LT(static_cast<double>(p.strip.topExponent - p.strip.strips), half);
    EXPECT_GE(static_cast<double>(p.strip.topExponent - p.strip.strips + 1), half);
}

TEST(DivePlan, RadiusFollowsTheEasedCurveFromStartToTarget) {
    struct Case {
        double ease, hold;
        int fps;
    };
    // The cases cover a plain ease with a long hold, no ease and no hold at all, and an ease
    // longer than its hold at another frame rate.
    for (const Case c : {Case{1, 2, 60}, Case{0, 0, 24}, Case{5, 0.5, 30}}) {
        DiveSettings s = DiveTo("flake.kfr", 1000, 64, 36);
        s.ease = c.ease;
        s.hold = c.hold;
        s.fps = c.fps;
        const Plan p = PlanGeometry(s);
        const FramePart& f = p.frame;
        ASSERT_EQ(f.frameRadii.size(), static_cast<std::size_t>(f.frames));
        EXPECT_EQ(f.frameRadii.front(), "2.0000000000000000e+00");
        const double l0 = 1, l1 = Log2Text(s.radius);
        EXPECT_NEAR(Log2Text(f.frameRadii.back()), l1, 1e-12);
        const DiveCurve curve = CurveOf(p.strip, f);
        // N frames span N - 1 intervals, so the last frame's time is (frames - 1) / fps, and it
        // must reach the end of the motion plus the hold.
        EXPECT_GE(static_cast<double>(f.frames - 1) / c.fps, curve.motion + c.hold - 1e-9);
        // Monotone, never faster than the speed, its speed changing by at
        // most the ramp's steepest slope (1.5 S / E) per frame.
        double prev = l0, prevStep = 0;
        // Counts frames whose logarithm equals the target's exactly, with no tolerance, so held
        // frames must repeat the target radius and not merely approach it. With a hold of 2 at 60
        // fps at least 119 are needed.
        int held = 0;
        for (std::size_t k = 1; k < f.frameRadii.size(); ++k) {
            const double l = Log2Text(f.frameRadii[k]);
            const double step = prev - l;
            EXPECT_GE(step, -1e-9) << k;
            EXPECT_LE(step, s.speed / c.fps + 1e-9) << k;
            // Without an ease the dive starts at full speed, so the change from prevStep = 0 has
            // no such bound. With one, dividing by fps twice turns a slope per second squared into
            // a change of step per frame.
            if (c.ease > 0) {
                EXPECT_LE(std::fabs(step - prevStep), 1.5 * s.speed / c.ease / c.fps / c.fps + 1e-6) << k;
            }
            if (l == l1) ++held;
            prev = l;
            prevStep = step;
        }
        EXPECT_GE(held, static_cast<int>(c.hold * c.fps) - 1);
        EXPECT_FALSE(f.easeShrunk);
    }
}

// At one octave a second a ramp averages half speed, so two ramps of E seconds cover E octaves
// together. From radius 2 to 0.5 is two octaves, which cuts E from 3 to 2 and leaves 2 + 2 = 4
// seconds of motion. At 2 seconds the radius is 1, whose logarithm is 0.
TEST(DivePlan, ShortDiveShrinksItsEaseUntilTheRampsMeet) {
    DiveSettings s = DiveTo("flake.kfr", 100, 64, 36);
    s.radius = "0.5";  // two octaves
    s.ease = 3;        // the ramps would cover three
    const Plan p = PlanGeometry(s);
    EXPECT_TRUE(p.frame.easeShrunk);
    EXPECT_DOUBLE_EQ(p.frame.ease, 2);
    EXPECT_DOUBLE_EQ(CurveOf(p.strip, p.frame).motion, 4);
    EXPECT_NEAR(CurveOf(p.strip, p.frame).Log2RadiusAt(2), 0, 1e-12);  // halfway
}

TEST(DivePlan, RefusesSettingsOutOfRange) {
    struct Case {
        const char* what;
        void (*change)(DiveSettings&);
    };
    // Sizes such as 14, 7682 and 4322 are even, so a parity check alone cannot refuse them. NaN
    // needs its own case because it compares false with both ends of a range.
    const Case cases[] = {
        {"odd width", [](DiveSettings& s) { s.width = 33; }},
        {"too small", [](DiveSettings& s) { s.height = 14; }},
        {"too wide", [](DiveSettings& s) { s.width = 7682; }},
        {"too high", [](DiveSettings& s) { s.height = 4322; }},
        {"fps 0", [](DiveSettings& s) { s.fps = 0; }},
        {"fps 241", [](DiveSettings& s) { s.fps = 241; }},
        {"slow", [](DiveSettings& s) { s.speed = 0.005; }},
        {"fast", [](DiveSettings& s) { s.speed = 101; }},
        {"speed NaN", [](DiveSettings& s) { s.speed = std::nan(""); }},
        {"ease", [](DiveSettings& s) { s.ease = 61; }},
        {"hold", [](DiveSettings& s) { s.hold = -1; }},
        {"oversampling", [](DiveSettings& s) { s.oversampling = 5; }},
        {"samples", [](DiveSettings& s) { s.samples = 0; }},
        {"start too close", [](DiveSettings& s) { s.radiusStart = s.radius; }},
        {"start too wide", [](DiveSettings& s) { s.radiusStart = "10.5"; }},
    };
    // The unchanged settings must pass first; otherwise the refusals below would not show that the
    // one changed field caused them.
    EXPECT_EQ(CheckSettings(DiveTo("flake.kfr", 100)), "");
    for (const Case& c : cases) {
        DiveSettings s = DiveTo("flake.kfr", 100);
        c.change(s);
        EXPECT_NE(CheckSettings(s), "") << c.what;
    }
}

TEST(DivePlanFile, ReadsBackWhatItWritesAndRefusesOtherVersionsAndHoles) {
    DiveSettings s = DiveTo("flake.kfr", 100);
    s.julia = true;
    s.cre = "-0.8";
    s.cim = "0.156";
    Plan p = PlanGeometry(s);
    p.strip.limits.assign(static_cast<std::size_t>(p.strip.strips), 100);
    const std::string text = PlanText(p);
    const PlanRead r = ReadPlan(text);
    ASSERT_TRUE(r.plan) << r.error;
    EXPECT_TRUE(r.plan->strip == p.strip);
    EXPECT_TRUE(r.plan->frame == p.frame);
    EXPECT_EQ(StripPartHash(r.plan->strip), StripPartHash(p.strip));
    for (const char* key : {"\"center_re\"", "\"columns\"", "\"frame_radii\"", "\"limits\"", "\"top_exponent\""})
        EXPECT_NE(text.find(key), std::string::npos) << key;

    std::string other = text;
    const std::string mine = std::string("\"version\": \"") + VELTRIN_VERSION + "\"";
    // Replaces every occurrence. The loop ends because the new text no longer matches mine, which
    // requires VELTRIN_VERSION to differ from 0.0.1.
    for (std::size_t at; (at = other.find(mine)) != std::string::npos;) other.replace(at, mine.size(), "\"version\": \"0.0.1\"");
    const PlanRead o = ReadPlan(other);
    EXPECT_FALSE(o.plan);
    EXPECT_TRUE(o.otherVersion);

    std::string hole = text;
    // The misspelt key has the same length and leaves the syntax intact, so the reader has to
    // notice the absent field itself and name it in the error.
    hole.replace(hole.find("\"rows\""), 6, "\"rowz\"");
    const PlanRead h = ReadPlan(hole);
    EXPECT_FALSE(h.plan);
    EXPECT_NE(h.error.find("rows"), std::string::npos) << h.error;
    EXPECT_FALSE(ReadPlan(text.substr(0, text.size() / 2)).plan);

    StripPart wider = p.strip;
    wider.width += 2;
    EXPECT_EQ(FirstDifference(p.strip, wider), "width");
    EXPECT_EQ(FirstDifference(p.strip, p.strip), "");
}

}  // namespace
}  // namespace veltrin::video

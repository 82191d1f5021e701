// Deep locations: reading their texts, the exact conversions to and from
// views of doubles, the zooms of a deep view and the radius of a zoom.
#include "engine/Location.h"

#include <gtest/gtest.h>

#include <optional>
#include <utility>
#include <mpfr.h>

#include <cmath>

#include "engine/Mapping.h"

namespace veltrin {
namespace {

using E = LocationError;

// An independent reading of a decimal text, to compare exact results.
struct Big {
    explicit Big(const std::string& s, mpfr_prec_t bits = 4000) {
        mpfr_init2(v, bits);
        mpfr_set_str(v, s.c_str(), 10, MPFR_RNDN);
    }
    ~Big() { mpfr_clear(v); }
    double ToDouble() const { return mpfr_get_d(v, MPFR_RNDN); }
    mpfr_t v;
};

TEST(LocationText, CentresAndRadiiAreReadAsWrittenOrRefusedWithTheirFault) {
    struct Case {
        const char* text;
        char point;
        E centre, radius;
    };
    const Case cases[] = {
        {"-1.99996619445037030418434688506350579675531241540724851511761922944801584", '.', E::kNone,
         E::kRadiusRange},
        {"1e-433", '.', E::kNone, E::kNone},
        {"3.7E-1024", '.', E::kNone, E::kNone},
        {"+0.5e+1", '.', E::kCentreRange, E::kNone},
        {"0,25", ',', E::kNone, E::kNone},  // the locale's separator
        {"0.25", ',', E::kNone, E::kNone},  // and the dot
        {"1.234,5", ',', E::kNotNumber, E::kNotNumber},  // a group separator
        {"1 000", '.', E::kNotNumber, E::kNotNumber},
        {"4", '.', E::kNone, E::kNone},
        {"-4.000", '.', E::kNone, E::kRadiusRange},
        {"4.0000000000000000000000000000000000000001", '.', E::kCentreRange, E::kNone},
        {"-40e-1", '.', E::kNone, E::kRadiusRange},
        {"10", '.', E::kCentreRange, E::kNone},
        {"10.000000000000000000001", '.', E::kCentreRange, E::kRadiusRange},
        {"0", '.', E::kNone, E::kRadiusRange},
        {"-0.0", '.', E::kNone, E::kRadiusRange},
        {"1e-10000", '.', E::kNone, E::kNone},
        {"0.999e-10000", '.', E::kNone, E::kRadiusTooDeep},
        {"1e-1000000", '.', E::kNone, E::kRadiusTooDeep},
        {"1e-1000001", '.', E::kExponent, E::kExponent},
        {"1e99999999999999999999999", '.', E::kExponent, E::kExponent},
        {"NaN", '.', E::kNotNumber, E::kNotNumber},
        {"inf", '.', E::kNotNumber, E::kNotNumber},
        {"0x1p-3", '.', E::kNotNumber, E::kNotNumber},
        {"1e", '.', E::kNotNumber, E::kNotNumber},
        {".", '.', E::kNotNumber, E::kNotNumber},
        {"", '.', E::kNotNumber, E::kNotNumber},
        {"1..2", '.', E::kNotNumber, E::kNotNumber},
        {" 1", '.', E::kNotNumber, E::kNotNumber},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const DecimalText centre = ReadCentre(c.text, c.point), radius = ReadRadius(c.text, c.point);
        EXPECT_EQ(centre.error, c.centre);
        EXPECT_EQ(radius.error, c.radius);
        if (centre.error == E::kNone) {
            std::string dotted = c.text;
            for (char& ch : dotted)
                if (ch == c.point) ch = '.';
            EXPECT_EQ(centre.text, dotted);
        }
    }
}

TEST(LocationText, LongTextsAreReadWholeOrRefusedNeverCut) {
    std::string digits = "-0." + std::string(kMaxLocationText - 4, '7') + "1";
    ASSERT_EQ(digits.size(), kMaxLocationText);
    const DecimalText whole = ReadCentre(digits);
    EXPECT_EQ(whole.error, E::kNone);
    EXPECT_EQ(whole.text, digits);
    EXPECT_EQ(ReadCentre(digits + "1").error, E::kTooLong);
    // Used in time: a zoom and the double bounds of a 100,000-digit centre.
    Location l{"-0." + std::string(100000, '3'), "0." + std::string(100000, '9'), "1e-300", 1, {}, {}};
    const Location z = ZoomedAt(l, 640, 360, 320, 180, 640, 360, 8);
    EXPECT_LT(z.re.size(), 400u);
    EXPECT_EQ(DoubleBounds(l, 640, 360).yMin, 1.0);
}

TEST(LocationText, DeepLimits) {
    EXPECT_EQ(ReadDeepLimit("1"), 1);
    EXPECT_EQ(ReadDeepLimit("2147483647"), 2147483647);
    for (const char* bad : {"0", "2147483648", "99999999999", "-5", "1e6", "", "100000000 "}) {
        EXPECT_FALSE(ReadDeepLimit(bad)) << bad;
    }
}

TEST(LocationCheck, NamesTheFirstBadField) {
    EXPECT_EQ(CheckLocation({"-0.75", "0.1", "1e-20", 1, {}, {}}).error, E::kNone);
    const LocationCheck im = CheckLocation({"-0.75", "5", "0", 1, {}, {}});
    EXPECT_EQ(im.error, E::kCentreRange);
    EXPECT_EQ(im.field, 1);
    const LocationCheck r = CheckLocation({"-0.75", "0", "11", 1, {}, {}});
    EXPECT_EQ(r.error, E::kRadiusRange);
    EXPECT_EQ(r.field, 2);
}

// A double view and its location are one view: centre, radius and aspect are
// exact, and the location is drawn as the same doubles.
TEST(LocationConversion, DoubleViewsAndTheirLocationsAreTheSameView) {
    struct Case {
        double xMin, xMax, yMin, yMax;
        int w, h;
    };
    const Case cases[] = {
        {-1.5, 0.5, -1.0, 1.0, 640, 480},  // the window's non-square start-up view
        {-1.5, 0.5, -1.0, 1.0, 256, 256},
        {-0.7436438870371587, -0.7436438870369587, 0.1318259042053, 0.1318259042055, 320, 200},
        {-2.25, 0.75, -1.5, 1.5, 2, 2},
        {1e-300, 3e-300, -1e-300, 1e-300, 64, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.xMin << ' ' << c.w << 'x' << c.h);
        View v;
        v.xMin = c.xMin, v.xMax = c.xMax, v.yMin = c.yMin, v.yMax = c.yMax;
        const Location l = LocationOf(v, c.w, c.h);
        EXPECT_EQ(CheckLocation(l).error, E::kNone);
        // The centre and radius are exact: MPFR at 4000 bits agrees to the bit.
        Big re(l.re), im(l.im), r(l.radius);
        mpfr_t t;
        mpfr_init2(t, 4000);
        mpfr_set_d(t, c.xMin, MPFR_RNDN);
        mpfr_add_d(t, t, c.xMax, MPFR_RNDN);
        mpfr_div_2ui(t, t, 1, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp(t, re.v), 0);
        mpfr_set_d(t, c.yMax, MPFR_RNDN);
        mpfr_sub_d(t, t, c.yMin, MPFR_RNDN);
        mpfr_div_2ui(t, t, 1, MPFR_RNDN);
        EXPECT_EQ(mpfr_cmp(t, r.v), 0);
        mpfr_clear(t);
        const double a = ((c.xMax - c.xMin) / (c.w - 1)) / ((c.yMax - c.yMin) / (c.h - 1));
        EXPECT_NEAR(l.aspect, a, 4e-16 * a);
        const Bounds b = DoubleBounds(l, c.w, c.h);
        EXPECT_DOUBLE_EQ(b.xMin, c.xMin);
        EXPECT_DOUBLE_EQ(b.xMax, c.xMax);
        EXPECT_EQ(b.yMin, c.yMin);
        EXPECT_EQ(b.yMax, c.yMax);
    }
}

TEST(LocationConversion, TheDeepPathBeginsWhereNeighbouringPixelsCollide) {
    // Narrowed about the seahorse valley until two neighbouring pixels meet.
    View v;
    double half = 1;
    const double cx = -0.743643887037158704752191506114774, cy = 0.131825904205311970493132056385139;
    View last;
    for (int i = 0; i < 60; ++i, half /= 2) {
        v.xMin = cx - half, v.xMax = cx + half, v.yMin = cy - half, v.yMax = cy + half;
        const View r = Resolve(v, 256, 256);
        if (!BeyondPrecision(v.xMin, v.xMax, v.yMin, v.yMax, 256, 256)) {
            // Views that doubles resolve are kept bit for bit.
            EXPECT_FALSE(r.Deep());
            EXPECT_EQ(r.xMin, v.xMin);
            EXPECT_EQ(r.yMax, v.yMax);
            last = v;
            continue;
        }
        ASSERT_TRUE(r.Deep()) << i;
        ASSERT_GT(i, 30);
        // The first deep view is the double view, exactly; its double bounds
        // are those of the view it came from.
        EXPECT_DOUBLE_EQ(r.xMin, v.xMin);
        EXPECT_DOUBLE_EQ(r.yMax, v.yMax);
        // Taken deeper, its location never resolves again.
        const Location deeper = ZoomedAt(*r.location, 256, 256, 128, 128, 256, 256, 8);
        View d = r;
        d.location = deeper;
        EXPECT_TRUE(Resolve(d, 256, 256).Deep());
        return;
    }
    FAIL() << "never beyond precision";
}

// A Julia orbit starts at z0 = point + c: near the plane's origin with c =
// i the pixels' own coordinates stay apart long after their starting points
// meet, and it is the starting points that decide.
TEST(LocationConversion, AJuliaViewGoesDeepWhereItsStartingPointsMeet) {
    struct Case {
        const char* name;
        FractalKind kind;
        std::optional<Location> location;
        double xMin, xMax, yMin, yMax;
        int w, h;
        bool deep;
    };
    const auto julia = FractalKind::JuliaSet, mandelbrot = FractalKind::MandelbrotSet;
    const Location origin17{"0", "0", "1e-17", 1, "", ""}, origin300{"0", "0", "1e-300", 1, "", ""};
    const Case cases[] = {
        {"JuliaAtTheOrigin1e-17", julia, origin17, 0, 0, 0, 0, 640, 360, true},
        {"JuliaAtTheOrigin1e-300", julia, origin300, 0, 0, 0, 0, 640, 360, true},
        {"MandelbrotAtTheOrigin1e-17", mandelbrot, origin17, 0, 0, 0, 0, 640, 360, false},
        {"JuliaDoubleView", julia, std::nullopt, -1e-20, 1e-20, -3e-20, 3e-20, 640, 360, true},
        {"MandelbrotDoubleView", mandelbrot, std::nullopt, -1e-20, 1e-20, -3e-20, 3e-20, 640, 360, false},
        // Spacing 1e-14 stays well above the ulp of 1 (2.2e-16).
        {"JuliaShallow", julia, std::nullopt, -1e-12, 1e-12, -1e-12, 1e-12, 200, 200, false},
        {"JuliaStartView", julia, std::nullopt, -2, 2, -1.5, 1.5, 640, 480, false},
    };
    for (const Case& c : cases) {
        View v;
        v.kind = c.kind;
        v.cx = 0;
        v.cy = 1;
        v.location = c.location;
        v.xMin = c.xMin, v.xMax = c.xMax, v.yMin = c.yMin, v.yMax = c.yMax;
        EXPECT_EQ(Resolve(v, c.w, c.h).Deep(), c.deep) << c.name;
    }
}

// Two pixels along a side are both drawn by a picture: a deep location of 2
// x 2 stays deep, rather than becoming a double view with no width.
TEST(LocationConversion, ADeepLocationStaysDeepAtTwoByTwo) {
    View v;
    v.location = Location{"-1.75", "0", "1e-30", 1, "", ""};
    for (auto [w, h] : {std::pair{2, 2}, {3, 2}, {2, 3}}) {
        const View r = Resolve(v, w, h);
        EXPECT_TRUE(r.Deep()) << w << "x" << h;
    }
    v.location->radius = "0.5";
    EXPECT_FALSE(Resolve(v, 2, 2).Deep());
}

TEST(LocationConversion, ALocationThatDoublesResolveIsDrawnAsDoublesWithItsConstant) {
    View v;
    v.kind = FractalKind::JuliaSet;
    v.location = Location{"0", "0", "1.5", 1, "-0.8", "0.156"};
    const View r = Resolve(v, 300, 300);
    ASSERT_FALSE(r.Deep());
    EXPECT_EQ(r.yMin, -1.5);
    EXPECT_EQ(r.yMax, 1.5);
    EXPECT_EQ(r.cx, -0.8);
    EXPECT_EQ(r.cy, 0.156);
}

TEST(LocationMapping, PixelsFollowTheDoubleMappingOrientation) {
    const Location l{"-0.5", "0.25", "1", 1, {}, {}};
    // Row 0 is on the centre - r side, column 0 on the left.
    const auto [re0, im0] = PixelPoint(l, 5, 5, 0, 0);
    EXPECT_EQ(re0, "-1.5");
    EXPECT_EQ(im0, "-0.75");
    const auto [re4, im4] = PixelPoint(l, 5, 5, 4, 2);
    EXPECT_EQ(re4, "0.5");
    EXPECT_EQ(im4, "0.25");
    // Deep: the point differs from the centre by exactly RN53 of the offset.
    const Location deep{"-1.25", "0.1", "1e-400", 1, {}, {}};
    const auto [dre, dim] = PixelPoint(deep, 640, 360, 639, 0);
    Big re(dre, 8000), im(dim, 8000);
    mpfr_sub_d(re.v, re.v, -1.25, MPFR_RNDN);
    Big s("2e-400", 8000);
    mpfr_div_ui(s.v, s.v, 359, MPFR_RNDN);
    mpfr_prec_round(s.v, 53, MPFR_RNDN);
    mpfr_mul_d(s.v, s.v, 319.5, MPFR_RNDN);  // exact: 53 + 10 bits
    mpfr_prec_round(s.v, 53, MPFR_RNDN);
    mpfr_sub(re.v, re.v, s.v, MPFR_RNDN);
    mpfr_div(re.v, re.v, s.v, MPFR_RNDN);
    EXPECT_LT(std::fabs(mpfr_get_d(re.v, MPFR_RNDN)), 1e-19);  // within the kept places
    EXPECT_EQ(dim.substr(0, 4), "0.09");
}

TEST(LocationZoom, ADragMovesThePointerToTheCentreAndKeepsThePlacesThatMatter) {
    const Location l{"-1.25", "0.1", "1e-400", 1, {}, {}};
    // Released at the middle: the centre stays, the radius is exact.
    const Location mid = ZoomedAt(l, 640, 360, 320, 180, 640, 360, 8);
    EXPECT_EQ(mid.re, "-1.25");
    EXPECT_EQ(mid.im, "0.1");
    EXPECT_EQ(mid.radius, "1.25e-401");
    // Released on a pixel: that pixel's point, to 2^-64 s of the new view.
    const Location at = ZoomedAt(l, 640, 360, 639.0 * 640 / 639, 0, 640, 360, 2);
    const auto [re, im] = PixelPoint(l, 640, 360, 639, 0);
    Big a(at.re), b(re);
    mpfr_sub(a.v, a.v, b.v, MPFR_RNDN);
    EXPECT_LT(mpfr_get_exp(a.v), -1340);  // s' is about 2^-1336
    // 2^-64 s' is 1.5e-422: the centre keeps at most 422 places.
    EXPECT_LE(at.re.size() - at.re.find('.') - 1, 422u);
    // Many zooms deep, the texts stay as long as the depth needs.
    Location z = l;
    for (int i = 0; i < 300; ++i) z = ZoomedAt(z, 640, 360, 400.5, 100.25, 640, 360, 8);
    EXPECT_EQ(CheckLocation(z).error, E::kNone);
    EXPECT_LT(z.re.size(), 700u);
    EXPECT_EQ(ZoomDepthText(z.radius), "1.7e671");
}

TEST(LocationZoom, TheWheelKeepsThePixelUnderThePointerAndStopsAtTen) {
    const Location l{"-1.25", "0.1", "1e-400", 1, {}, {}};
    const auto before = PixelPoint(l, 64, 64, 10, 50);
    const auto in = ScaledAbout(l, 64, 64, 10, 50, 4, true);
    ASSERT_TRUE(in);
    EXPECT_EQ(in->radius, "2.5e-401");
    const auto after = PixelPoint(*in, 64, 64, 10, 50);
    Big a(before.first), b(after.first);
    mpfr_sub(a.v, a.v, b.v, MPFR_RNDN);
    EXPECT_TRUE(mpfr_zero_p(a.v) || mpfr_get_exp(a.v) <= -1396) << mpfr_get_exp(a.v);  // 2^-64 s
    // Out again about the same pixel: the same view.
    const auto out = ScaledAbout(*in, 64, 64, 10, 50, 4, false);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->radius, "1e-400");
    Big c(out->re), d(l.re);
    mpfr_sub(c.v, c.v, d.v, MPFR_RNDN);
    EXPECT_TRUE(mpfr_zero_p(c.v) || mpfr_get_exp(c.v) <= -1396) << mpfr_get_exp(c.v);

    const Location wide{"0", "0", "2.5", 1, {}, {}};
    EXPECT_EQ(Widened(wide, 4)->radius, "10");
    // The step that would pass a radius of 10 lands on it, the pointed
    // pixel kept; from 10 there is no step out.
    EXPECT_EQ(Widened(wide, 8)->radius, "10");
    const auto widest = ScaledAbout(wide, 64, 64, 0, 0, 8, false);
    ASSERT_TRUE(widest);
    EXPECT_EQ(widest->radius, "10");
    const auto kept = PixelPoint(*widest, 64, 64, 0, 0), was = PixelPoint(wide, 64, 64, 0, 0);
    EXPECT_NEAR(NearestDouble(kept.first), NearestDouble(was.first), 1e-12);
    EXPECT_NEAR(NearestDouble(kept.second), NearestDouble(was.second), 1e-12);
    EXPECT_FALSE(Widened(*widest, 2));
    EXPECT_FALSE(ScaledAbout(*widest, 64, 64, 5, 5, 2, false));
    EXPECT_TRUE(WithinWidest(-10, 10));
    EXPECT_FALSE(WithinWidest(-10, std::nextafter(10.0, 11.0)));
    EXPECT_FALSE(WithinWidest(-INFINITY, 0));
}

}  // namespace
}  // namespace veltrin

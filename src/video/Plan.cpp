#include "video/Plan.h"

#include <mpfr.h>

#include <algorithm>
#include <cmath>

#include "texts/DiveTexts.h"

namespace veltrin::video {

namespace {

// An MPFR number that clears itself.
struct Big {
    mpfr_t v;
    explicit Big(mpfr_prec_t bits) { mpfr_init2(v, bits); }
    ~Big() { mpfr_clear(v); }
    Big(const Big&) = delete;
    Big& operator=(const Big&) = delete;
};

bool Read(mpfr_t x, const std::string& text) {
    if (text.empty()) return false;
    char* end = nullptr;
    mpfr_strtofr(x, text.c_str(), &end, 10, MPFR_RNDN);
    return end && *end == '\0' && mpfr_number_p(x);
}

// log2 x as a double, for any exponent.
double Log2Of(const mpfr_t x) {
    long e = 0;
    const double m = mpfr_get_d_2exp(&e, x, MPFR_RNDN);
    return static_cast<double>(e) + std::log2(m);
}

// 17 significant digits of 2^l, for any l.
std::string RadiusText(double l) {
    Big r(64);
    mpfr_set_d(r.v, l, MPFR_RNDN);
    mpfr_exp2(r.v, r.v, MPFR_RNDN);
    char buf[64];
    mpfr_snprintf(buf, sizeof buf, "%.16Re", r.v);
    return buf;
}

std::string RadiusText(const std::string& decimal) {
    Big r(128);
    Read(r.v, decimal);
    char buf[64];
    mpfr_snprintf(buf, sizeof buf, "%.16Re", r.v);
    return buf;
}

// The smallest integer k with 2^k >= x > 0.
std::int64_t CeilLog2(const mpfr_t x) {
    const long e = mpfr_get_exp(x);  // x = m 2^e, m in [0.5, 1)
    Big p(2);
    mpfr_set_ui_2exp(p.v, 1, e - 1, MPFR_RNDN);
    return mpfr_equal_p(x, p.v) ? e - 1 : e;
}

}  // namespace

std::string CheckSettings(const DiveSettings& s) {
    using namespace texts;
    if (s.width % 2 != 0 || s.height % 2 != 0 || s.width < kMinSide || s.height < kMinSide || s.width > kMaxWidth ||
        s.height > kMaxHeight)
        return kDiveBadSize;
    if (!(s.fps >= 1 && s.fps <= kMaxFps)) return kDiveBadFps;
    if (!(s.speed >= kMinSpeed && s.speed <= kMaxSpeed)) return kDiveBadSpeed;
    if (!(s.ease >= 0 && s.ease <= kMaxEase)) return kDiveBadEase;
    if (!(s.hold >= 0 && s.hold <= kMaxHold)) return kDiveBadHold;
    if (!(s.oversampling >= 1 && s.oversampling <= kMaxOversampling)) return kDiveBadOversampling;
    if (!(s.samples >= 1 && s.samples <= kMaxSamples)) return kDiveBadSamples;
    if (s.limit < 1) return kDiveBadLimit;
    Big r0(256), r1(256), c(256);
    if (!Read(r1.v, s.radius) || mpfr_sgn(r1.v) <= 0) return kDiveBadTarget;
    if (!Read(c.v, s.re) || !Read(c.v, s.im)) return kDiveBadTarget;
    if (s.julia && (!Read(c.v, s.cre) || !Read(c.v, s.cim))) return kDiveBadTarget;
    if (!Read(r0.v, s.radiusStart) || mpfr_cmp_d(r0.v, kMaxStartRadius) > 0) return kDiveBadStart;
    mpfr_mul_2ui(r1.v, r1.v, 1, MPFR_RNDN);
    if (mpfr_cmp(r0.v, r1.v) < 0) return kDiveBadStart;
    return "";
}

Plan PlanGeometry(const DiveSettings& s) {
    Plan plan;
    StripPart& p = plan.strip;
    p.version = VELTRIN_VERSION;
    p.re = s.re;
    p.im = s.im;
    p.radiusStart = s.radiusStart;
    p.radiusEnd = s.radius;
    p.julia = s.julia;
    p.cre = s.julia ? s.cre : "0";
    p.cim = s.julia ? s.cim : "0";
    p.limit = s.limit;
    p.limitRule = s.limitRule;
    p.exact = s.exact;
    p.distance = s.distance;
    p.oversampling = s.oversampling;
    p.width = s.width;
    p.height = s.height;

    constexpr mpfr_prec_t kBits = 256;
    Big diag(kBits), t(kBits), r0(kBits), r1(kBits);
    mpfr_set_ui(t.v, static_cast<unsigned long>(s.height), MPFR_RNDN);
    mpfr_set_ui(diag.v, static_cast<unsigned long>(s.width), MPFR_RNDN);
    mpfr_hypot(diag.v, diag.v, t.v, MPFR_RNDN);
    Read(r0.v, s.radiusStart);
    Read(r1.v, s.radius);

    // Every sample of the first frame lies inside 2^e0.
    mpfr_mul(t.v, r0.v, diag.v, MPFR_RNDU);
    mpfr_div_ui(t.v, t.v, static_cast<unsigned long>(s.height - 1), MPFR_RNDU);
    p.topExponent = CeilLog2(t.v);
    // The innermost radius is under half a pixel of the last frame:
    // the least J with 2^(e0 - J) < r1 / (H - 1).
    mpfr_div_ui(t.v, r1.v, static_cast<unsigned long>(s.height - 1), MPFR_RNDN);
    // With 2^(k-1) < x <= 2^k: e0 - J <= k - 1.
    p.strips = static_cast<int>(std::max<std::int64_t>(p.topExponent - CeilLog2(t.v) + 1, 1));
    // Square texels never coarser than an output pixel.
    mpfr_const_pi(t.v, MPFR_RNDN);
    mpfr_mul(t.v, t.v, diag.v, MPFR_RNDN);
    mpfr_mul_ui(t.v, t.v, static_cast<unsigned long>(s.oversampling), MPFR_RNDN);
    mpfr_div_ui(t.v, t.v, 8, MPFR_RNDN);
    mpfr_ceil(t.v, t.v);
    p.columns = static_cast<int>(mpfr_get_si(t.v, MPFR_RNDN)) * 8;
    p.rows = static_cast<int>(std::lround(p.columns * std::log(2.0) / (2 * M_PI)));
    // The deepest texel's spacing is 2 pi 2^(e0 - J - 1) / U; the precision
    // follows it as a deep view's follows its pixel spacing.
    p.referenceBits = static_cast<long>(-(p.topExponent - p.strips - 1) + std::ceil(std::log2(p.columns)) + 64);

    FramePart& f = plan.frame;
    f.fps = s.fps;
    f.speed = s.speed;
    f.easeAsked = s.ease;
    f.hold = s.hold;
    f.samples = s.samples;
    f.colouring = s.colouring;
    const double octaves = Log2Of(r0.v) - Log2Of(r1.v);
    // Each ramp covers speed * ease / 2 octaves.
    f.ease = s.ease;
    if (octaves < s.speed * s.ease) {
        f.ease = octaves / s.speed;
        f.easeShrunk = true;
    }
    const DiveCurve curve = CurveOf(p, f);
    const double end = curve.motion + f.hold;
    f.frames = static_cast<std::int64_t>(std::ceil(end * f.fps - 1e-9)) + 1;
    f.frameRadii.reserve(static_cast<std::size_t>(f.frames));
    for (std::int64_t k = 0; k < f.frames; ++k) {
        const double tk = static_cast<double>(k) / f.fps;
        if (k == 0)
            f.frameRadii.push_back(RadiusText(s.radiusStart));
        else if (tk >= curve.motion)
            f.frameRadii.push_back(RadiusText(s.radius));
        else
            f.frameRadii.push_back(RadiusText(curve.Log2RadiusAt(tk)));
    }
    return plan;
}

DiveCurve CurveOf(const StripPart& s, const FramePart& f) {
    DiveCurve c;
    Big r(256);
    Read(r.v, s.radiusStart);
    c.log2Start = Log2Of(r.v);
    Read(r.v, s.radiusEnd);
    c.log2End = Log2Of(r.v);
    c.speed = f.speed;
    c.ease = f.ease;
    const double octaves = c.log2Start - c.log2End;
    c.motion = 2 * c.ease + std::max(0.0, octaves - c.speed * c.ease) / c.speed;
    return c;
}

double DiveCurve::Log2RadiusAt(double t) const {
    // The speed ramps as a smoothstep 3u^2 - 2u^3, whose integral is
    // u^3 - u^4 / 2: the position has a continuous first and second derivative.
    const double octaves = log2Start - log2End;
    auto ramp = [&](double u) { return speed * ease * (u * u * u - u * u * u * u / 2); };
    double x;
    if (t <= 0)
        x = 0;
    else if (t >= motion)
        x = octaves;
    else if (ease > 0 && t < ease)
        x = ramp(t / ease);
    else if (ease > 0 && t > motion - ease)
        x = octaves - ramp((motion - t) / ease);
    else
        x = speed * ease / 2 + speed * (t - ease);
    return log2Start - std::clamp(x, 0.0, octaves);
}

int FirstFinalStrip(const StripPart& s) {
    // The last frame's farthest sample lies at r1 hypot(W, H) / (H - 1);
    // strip j reaches out to 2^(e0 - j).
    Big r(256), t(256);
    Read(r.v, s.radiusEnd);
    mpfr_set_ui(t.v, static_cast<unsigned long>(s.width), MPFR_RNDN);
    Big h(256);
    mpfr_set_ui(h.v, static_cast<unsigned long>(s.height), MPFR_RNDN);
    mpfr_hypot(t.v, t.v, h.v, MPFR_RNDN);
    mpfr_mul(r.v, r.v, t.v, MPFR_RNDU);
    mpfr_div_ui(r.v, r.v, static_cast<unsigned long>(s.height - 1), MPFR_RNDU);
    // Strip j is shown when its inner radius 2^(e0 - j - 1) < that.
    const std::int64_t k = CeilLog2(r.v);  // 2^(k-1) < x <= 2^k
    const std::int64_t j = s.topExponent - k;  // inner radius 2^(k-1) < x
    return static_cast<int>(std::clamp<std::int64_t>(j, 0, s.strips));
}

}  // namespace veltrin::video

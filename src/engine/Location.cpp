#include "engine/Location.h"

#include <gmpxx.h>
#include <mpfr.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "engine/Mapping.h"

namespace veltrin {

namespace {

// A decimal text taken apart: value = (neg ? -1 : 1) * digits * 10^scale.
struct Scan {
    // Read the other fields only when this is kNone; a failed scan leaves them partly filled.
    LocationError error = LocationError::kNone;
    bool neg = false;
    std::string digits;   // every mantissa digit, the point left out
    // "1.25e-3" gives digits 125 and scale -5: the exponent -3 less two decimal places.
    std::int64_t scale = 0;
    // The value lies in [10^(order-1), 10^order); meaningless when zero.
    std::int64_t order = 0;
    // npos when the value is zero, so test zero before indexing with it.
    std::size_t lead = 0;  // index of the first non-zero digit
    bool zero = true;
};

bool Digit(char c) { return c >= '0' && c <= '9'; }

Scan ScanDecimal(std::string_view s, char point) {
    Scan r;
    auto fail = [&r](LocationError e) {
        r.error = e;
        return r;
    };
    if (s.size() > kMaxLocationText) return fail(LocationError::kTooLong);
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) r.neg = s[i++] == '-';
    std::int64_t frac = 0;
    bool seenPoint = false;
    r.digits.reserve(s.size());
    for (; i < s.size(); ++i) {
        const char c = s[i];
        if (Digit(c)) {
            r.digits += c;
            if (seenPoint) ++frac;
        } else if ((c == '.' || c == point) && !seenPoint) {
            // Either point is accepted, but only one in the whole text; a second one ends the
            // mantissa and fails as trailing text below.
            seenPoint = true;
        } else {
            break;
        }
    }
    // Refuses a lone sign or point, while "5." and ".5" pass.
    if (r.digits.empty()) return fail(LocationError::kNotNumber);
    std::int64_t exp = 0;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool eneg = false;
        if (i < s.size() && (s[i] == '-' || s[i] == '+')) eneg = s[i++] == '-';
        // Catches both "1e" and "1e+".
        if (i == s.size()) return fail(LocationError::kNotNumber);
        bool big = false;
        // Once past the cap exp stops growing, so a long run of digits cannot overflow it. A stray
        // character after them is still reported as kNotNumber rather than kExponent.
        for (; i < s.size() && Digit(s[i]); ++i) {
            if (exp > kMaxLocationExponent) big = true;  // keep scanning: the rest must still be digits
            else exp = exp * 10 + (s[i] - '0');
        }
        if (i != s.size()) return fail(LocationError::kNotNumber);
        if (big || exp > kMaxLocationExponent) return fail(LocationError::kExponent);
        if (eneg) exp = -exp;
    }
    if (i != s.size()) return fail(LocationError::kNotNumber);
    r.scale = exp - frac;
    r.lead = r.digits.find_first_not_of('0');
    r.zero = r.lead == std::string::npos;
    // Leading zeros do not count: "0.0052" has digits 00052, lead 3 and scale -4, so order is 2 -
    // 4 = -2 and the value lies in [0.001, 0.01).
    if (!r.zero) r.order = static_cast<std::int64_t>(r.digits.size() - r.lead) + r.scale;
    return r;
}

// Whether the digits after the first non-zero one are all zero.
bool RestZero(const Scan& s) { return s.digits.find_first_not_of('0', s.lead + 1) == std::string::npos; }

std::string Dotted(std::string_view s, char point) {
    std::string t(s);
    if (point != '.') std::replace(t.begin(), t.end(), point, '.');
    return t;
}

// Accepts magnitudes up to and including 4, judged from the order and digits without building the
// number. Order 0 or less means below 1; at order 1, "4.000" passes and "4.001" does not. The sign
// plays no part.
LocationError CentreFault(const Scan& s) {
    if (s.error != LocationError::kNone) return s.error;
    if (s.zero || s.order <= 0) return LocationError::kNone;
    const bool within = s.order == 1 && (s.digits[s.lead] < '4' || (s.digits[s.lead] == '4' && RestZero(s)));
    return within ? LocationError::kNone : LocationError::kCentreRange;
}

LocationError RadiusFault(const Scan& s) {
    if (s.error != LocationError::kNone) return s.error;
    if (s.zero || s.neg) return LocationError::kRadiusRange;
    if (s.order > 2 || (s.order == 2 && !(s.digits[s.lead] == '1' && RestZero(s)))) return LocationError::kRadiusRange;
    if (s.order - 1 < kDeepestRadiusExponent) return LocationError::kRadiusTooDeep;
    return LocationError::kNone;
}

// ---- exact values ---------------------------------------------------------

mpz_class Pow10(std::int64_t k) {
    // k must not be negative, since the cast would turn it into a huge power; callers negate
    // negative scales first.
    mpz_class p;
    mpz_ui_pow_ui(p.get_mpz_t(), 10, static_cast<unsigned long>(k));
    return p;
}

// The exact value of a scanned text (which passed its range check).
mpq_class Exact(const Scan& s) {
    // Zero needs its own case because lead is npos then and substr would throw.
    mpz_class n(s.zero ? std::string("0") : s.digits.substr(s.lead), 10);
    if (s.neg) n = -n;
    mpq_class q;
    if (s.scale >= 0) {
        q = mpq_class(n * Pow10(s.scale));
    } else {
        q = mpq_class(n, Pow10(-s.scale));
        // GMP's rational arithmetic expects lowest terms, which this constructor does not
        // establish.
        q.canonicalize();
    }
    return q;
}

mpq_class ExactText(std::string_view text) { return Exact(ScanDecimal(text, '.')); }

mpq_class ExactDouble(double v) {
    mpq_class q;
    // v must be finite, as a rational has no infinity or NaN. A finite double is a whole number
    // times a power of two, so nothing is rounded.
    mpq_set_d(q.get_mpq_t(), v);
    return q;
}

// A 53-bit binary number with an unbounded exponent.
class Bin {
public:
    Bin() { mpfr_init2(v_, 53); }
    ~Bin() { mpfr_clear(v_); }
    // Initialises its own storage before copying the value. A memberwise copy of v_ would share
    // the digits between two objects and free them twice.
    Bin(const Bin& o) : Bin() { mpfr_set(v_, o.v_, MPFR_RNDN); }
    Bin& operator=(const Bin& o) {
        mpfr_set(v_, o.v_, MPFR_RNDN);
        return *this;
    }
    // RN53 of an exact value.
    static Bin Round(const mpq_class& q) {
        Bin b;
        mpfr_set_q(b.v_, q.get_mpq_t(), MPFR_RNDN);
        return b;
    }
    mpq_class Exact() const {
        // Zero has no meaningful binary exponent to shift by, so it is answered before the split.
        if (mpfr_zero_p(v_)) return 0;
        mpz_class m;
        // Gives the value as the whole number m times 2^e; the shifts below apply 2^e without
        // rounding.
        const long e = mpfr_get_z_2exp(m.get_mpz_t(), v_);
        mpq_class q(m);
        if (e >= 0) mpq_mul_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(e));
        else mpq_div_2exp(q.get_mpq_t(), q.get_mpq_t(), static_cast<unsigned long>(-e));
        return q;
    }
    Bin Times(double a) const {
        Bin b;
        mpfr_mul_d(b.v_, v_, a, MPFR_RNDN);
        return b;
    }
    // Values outside a double's exponent range end as 0 or infinity; Split keeps them usable.
    double ToDouble() const { return mpfr_get_d(v_, MPFR_RNDN); }
    Spacing Split() const {
        long e = 0;
        // The mantissa's magnitude is in [0.5, 1) and the exponent is returned beside it, so a
        // spacing too small for a double survives.
        const double m = mpfr_get_d_2exp(&e, v_, MPFR_RNDN);
        return {m, e};
    }

private:
    mpfr_t v_;
};

// s = RN53(2r / (H - 1)).
Bin SpacingBin(const mpq_class& r, int height) { return Bin::Round(2 * r / mpq_class(height - 1)); }

// The decimal places that reach 2^-64 s: the least d with 10^-d <= 2^-64 s.
std::int64_t PlacesFor(const Bin& s) {
    const mpq_class t = mpq_class(mpz_class(1) << 64) / s.Exact();  // 10^d >= t
    const Spacing sp = s.Split();
    // A first estimate from logarithms, taken of mantissa and exponent separately so that tiny
    // spacings do not underflow. The logarithms are inexact, so the two loops below settle d by
    // exact comparison. For s = 2^-10 the target 2^-74 is about 5.3e-23, which gives d = 23.
    std::int64_t d = static_cast<std::int64_t>(
        std::ceil(64 * std::log10(2.0) - std::log10(sp.mantissa) - static_cast<double>(sp.exponent) * std::log10(2.0)));
    // Pow10 takes no negative power, and a wide spacing could ask for one.
    d = std::max<std::int64_t>(d, 0);
    while (mpq_class(Pow10(d)) < t) ++d;
    while (d > 0 && mpq_class(Pow10(d - 1)) >= t) --d;
    return d;
}

// q rounded to d decimal places, ties to even. q's denominator must divide a
// power of ten (sums of decimals and dyadic numbers do).
mpq_class RoundPlaces(const mpq_class& q, std::int64_t d) {
    const mpz_class unit = Pow10(d);
    const mpq_class scaled = q * unit;
    if (scaled.get_den() == 1) return q;
    mpz_class quo, rem;
    // Floor division keeps the remainder non-negative for negative q too, so one test serves both
    // signs: -2.5 to 0 places gives quotient -3 and remainder exactly half, and the odd -3 moves
    // up to -2.
    mpz_fdiv_qr(quo.get_mpz_t(), rem.get_mpz_t(), scaled.get_num_mpz_t(), scaled.get_den_mpz_t());
    const int half = mpz_cmp(mpz_class(2 * rem).get_mpz_t(), scaled.get_den_mpz_t());
    if (half > 0 || (half == 0 && mpz_odd_p(quo.get_mpz_t()))) ++quo;
    mpq_class r(quo, unit);
    r.canonicalize();
    return r;
}

// How the denominator of a rational splits into 2^twos 5^fives and the
// rest: its decimal text ends exactly when nothing is left.
struct DecimalEnd {
    std::int64_t twos = 0, fives = 0;
    bool ends = false;
};

DecimalEnd EndOf(const mpq_class& q) {
    DecimalEnd d;
    const mpz_class& den = q.get_den();
    d.twos = static_cast<std::int64_t>(mpz_scan1(den.get_mpz_t(), 0));
    mpz_class rest = den >> static_cast<mp_bitcnt_t>(d.twos);
    while (mpz_divisible_ui_p(rest.get_mpz_t(), 5)) {
        mpz_divexact_ui(rest.get_mpz_t(), rest.get_mpz_t(), 5);
        ++d.fives;
    }
    d.ends = rest == 1;
    return d;
}

// Exact decimal text of q (its denominator of the form 2^a 5^b): positional
// from 1e-5 to 1e21, scientific otherwise, no trailing zeros.
std::string Text(const mpq_class& q) {
    if (q == 0) return "0";
    const DecimalEnd end = EndOf(q);
    const std::int64_t k = std::max(end.twos, end.fives);
    mpz_class n = abs(q.get_num()) * (Pow10(k) / q.get_den());
    std::string digits = n.get_str();
    std::int64_t scale = -k;
    // Trailing zeros go into the scale.
    const std::size_t last = digits.find_last_not_of('0');
    scale += static_cast<std::int64_t>(digits.size() - 1 - last);
    digits.resize(last + 1);
    const std::int64_t order = static_cast<std::int64_t>(digits.size()) + scale;
    std::string t = q < 0 ? "-" : "";
    if (order > -5 && order <= 21) {
        if (order <= 0) {
            t += "0." + std::string(static_cast<std::size_t>(-order), '0') + digits;
        } else if (scale >= 0) {
            t += digits + std::string(static_cast<std::size_t>(scale), '0');
        } else {
            t += digits.substr(0, static_cast<std::size_t>(order)) + '.' + digits.substr(static_cast<std::size_t>(order));
        }
    } else {
        t += digits[0];
        if (digits.size() > 1) t += '.' + digits.substr(1);
        t += 'e' + std::to_string(order - 1);
    }
    return t;
}

// The first `digits` significant decimal digits of q (a sign before them),
// rounded to nearest: q = 0.m * 10^e.
std::string DecimalDigits(const mpq_class& q, int digits, mpfr_exp_t& e) {
    mpfr_t v;
    mpfr_init2(v, static_cast<mpfr_prec_t>(digits * 4 + 64));
    mpfr_set_q(v, q.get_mpq_t(), MPFR_RNDN);
    char* s = mpfr_get_str(nullptr, &e, 10, static_cast<std::size_t>(digits), v, MPFR_RNDN);
    std::string m(s);
    mpfr_free_str(s);
    mpfr_clear(v);
    return m;
}

// A quotient that may not end in decimals (2 / Zoom): to `digits` significant digits.
std::string SignificantText(const mpq_class& q, int digits) {
    if (q == 0) return "0";
    mpfr_exp_t e = 0;
    std::string m = DecimalDigits(q, digits, e);
    const bool neg = !m.empty() && m[0] == '-';
    if (neg) m.erase(0, 1);
    // m is 0.m * 10^e: written as an exact decimal it is m * 10^(e - len).
    mpz_class n(m, 10);
    if (neg) n = -n;
    const std::int64_t scale = static_cast<std::int64_t>(e) - static_cast<std::int64_t>(m.size());
    mpq_class r = scale >= 0 ? mpq_class(n * Pow10(scale)) : mpq_class(n, Pow10(-scale));
    r.canonicalize();
    return Text(r);
}

// The exact parts of a location needed by the mappings.
struct Exacts {
    mpq_class re, im, r;
    // Distances between neighbouring pixels: s down the picture, sx across it, which is s times
    // the aspect.
    Bin s, sx;
};

Exacts ExactsOf(const Location& l, int height) {
    Exacts e{ExactText(l.re), ExactText(l.im), ExactText(l.radius), {}, {}};
    // height must be above 1, because the spacing divides by height - 1.
    e.s = SpacingBin(e.r, height);
    e.sx = e.s.Times(l.aspect);
    return e;
}

// A location whose centre is moved by the exact offsets, to the places its
// new radius asks for.
Location Moved(const Location& l, const mpq_class& re, const mpq_class& im, const mpq_class& r, int height) {
    // The copy carries the aspect and the Julia constant over unchanged.
    Location n = l;
    // Taken from the new radius, not the old one, so zooming in gives the centre the extra places
    // it needs.
    const std::int64_t d = PlacesFor(SpacingBin(r, height));
    n.re = Text(RoundPlaces(re, d));
    n.im = Text(RoundPlaces(im, d));
    n.radius = Text(r);
    return n;
}

// A radius made by a zoom: to kRadiusDigits significant digits, so that the
// view's radius is the number its field shows (a power of two would grow a
// digit a halving).
mpq_class MadeRadius(const mpq_class& v) { return ExactText(SignificantText(v, kRadiusDigits)); }

// r times or over f, as a zoom makes it.
mpq_class ScaledRadius(const mpq_class& r, const mpq_class& by) { return MadeRadius(r * by); }

}  // namespace

DecimalText ReadCentre(std::string_view s, char point) {
    const LocationError e = CentreFault(ScanDecimal(s, point));
    if (e != LocationError::kNone) return {{}, e};
    // Hands back the digits as typed, with no rounding; only the point becomes '.', the one later
    // scans look for.
    return {Dotted(s, point), e};
}

DecimalText ReadRadius(std::string_view s, char point) {
    const LocationError e = RadiusFault(ScanDecimal(s, point));
    if (e != LocationError::kNone) return {{}, e};
    return {Dotted(s, point), e};
}

std::optional<std::int32_t> ReadDeepLimit(std::string_view s) {
    // Ten digits at most keep v below 10^10, so the 64-bit sum cannot overflow. Signs and blanks
    // are refused as non-digits.
    if (s.empty() || s.size() > 10) return std::nullopt;
    std::int64_t v = 0;
    for (char c : s) {
        if (!Digit(c)) return std::nullopt;
        v = v * 10 + (c - '0');
    }
    if (v < 1 || v > kMaxDeepLimit) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

double NearestDouble(std::string_view decimal) { return Bin::Round(ExactText(decimal)).ToDouble(); }

LocationCheck CheckLocation(const Location& l) {
    // The number beside the error tells which text failed: 0 for re, 1 for im, 2 for radius.
    if (auto e = CentreFault(ScanDecimal(l.re, '.')); e != LocationError::kNone) return {e, 0};
    if (auto e = CentreFault(ScanDecimal(l.im, '.')); e != LocationError::kNone) return {e, 1};
    if (auto e = RadiusFault(ScanDecimal(l.radius, '.')); e != LocationError::kNone) return {e, 2};
    return {};
}

Location LocationOf(const View& v, int width, int height) {
    const mpq_class xl = ExactDouble(v.xMin), xh = ExactDouble(v.xMax);
    const mpq_class yl = ExactDouble(v.yMin), yh = ExactDouble(v.yMax);
    Location l;
    // The bounds are exact binary fractions, so the centre and radius are written out in full with
    // no rounding.
    l.re = Text((xl + xh) / 2);
    l.im = Text((yl + yh) / 2);
    l.radius = Text((yh - yl) / 2);
    // Horizontal over vertical pixel spacing. x from -2 to 2 over 5 columns steps by 1 and y from
    // -1 to 1 over 5 rows by 0.5, so the aspect is 2. Both sizes must be at least 2 and the y
    // bounds must differ.
    const mpq_class a = ((xh - xl) / mpq_class(width - 1)) / ((yh - yl) / mpq_class(height - 1));
    l.aspect = Bin::Round(a).ToDouble();
    return l;
}

bool BeyondPrecision(double xMin, double xMax, double yMin, double yMax, int width, int height, double startX,
                     double startY) {
    auto collide = [](double lo, double hi, int n, double start) {
        if (n < 3) return false;  // one pixel or none: no neighbours
        double prev = 0;
        for (int i = 1; i <= n - 1; ++i) {
            const double at = PixelToPlane(lo, hi, i, n) + start;
            if (i > 1 && at == prev) return true;
            prev = at;
        }
        return false;
    };
    return collide(xMin, xMax, width, startX) || collide(yMin, yMax, height, startY);
}

Bounds DoubleBounds(const Location& l, int width, int height) {
    const Exacts e = ExactsOf(l, height);
    // The radius covers only the vertical half, so the horizontal half is rebuilt from the column
    // spacing.
    const mpq_class half = e.sx.Exact() * mpq_class(width - 1, 2);
    return {Bin::Round(e.re - half).ToDouble(), Bin::Round(e.re + half).ToDouble(),
            Bin::Round(e.im - e.r).ToDouble(), Bin::Round(e.im + e.r).ToDouble()};
}

View Resolve(const View& v, int width, int height) {
    View r = v;
    if (width < 2 || height < 2) return r;
    // A Julia orbit starts at the point plus the constant the double path
    // would use.
    const bool julia = v.kind == FractalKind::JuliaSet;
    double cx = v.cx, cy = v.cy;
    if (v.location && !v.location->cre.empty()) cx = NearestDouble(v.location->cre);
    if (v.location && !v.location->cim.empty()) cy = NearestDouble(v.location->cim);
    const double startX = julia ? cx : 0, startY = julia ? cy : 0;
    if (v.location) {
        const Bounds b = DoubleBounds(*v.location, width, height);
        r.xMin = b.xMin;
        r.xMax = b.xMax;
        r.yMin = b.yMin;
        r.yMax = b.yMax;
        // A side of two pixels has no neighbours in the window's loop, but a
        // picture draws both: they must start apart for the double path.
        const bool pairMeets = (width == 2 && b.xMin + startX == b.xMax + startX) ||
                               (height == 2 && b.yMin + startY == b.yMax + startY);
        if (!pairMeets && !BeyondPrecision(b.xMin, b.xMax, b.yMin, b.yMax, width, height, startX, startY)) {
            r.cx = cx;
            r.cy = cy;
            r.location.reset();
        }
    } else if (std::isfinite(v.xMax - v.xMin) && std::isfinite(v.yMax - v.yMin) && v.xMin < v.xMax &&
               v.yMin < v.yMax && BeyondPrecision(v.xMin, v.xMax, v.yMin, v.yMax, width, height, startX, startY)) {
        // A view of doubles that is no view (empty, reversed, not finite)
        // stays what it is and draws what it always drew.
        r.location = LocationOf(v, width, height);
    }
    return r;
}

Spacing SpacingOf(std::string_view radius, int height) { return SpacingBin(ExactText(radius), height).Split(); }

std::string ZoomDepthText(std::string_view radius) {
    const mpq_class r = ExactText(radius);
    if (r <= 0) return {};
    const mpq_class z = 2 / r;
    mpfr_t v;
    mpfr_init2(v, 64);
    mpfr_set_q(v, z.get_mpq_t(), MPFR_RNDN);
    mpfr_exp_t e = 0;
    char* s = mpfr_get_str(nullptr, &e, 10, 2, v, MPFR_RNDN);
    // Two digits were requested and r is positive, so s holds just two digits and no sign. MPFR
    // puts the point before the first digit, hence e - 1: a radius of 0.004 gives 500, digits "50"
    // with e = 3, and the text 5.0e2.
    std::string t = std::string(1, s[0]) + '.' + s[1] + 'e' + std::to_string(e - 1);
    mpfr_free_str(s);
    mpfr_clear(v);
    return t;
}

Location ZoomedAt(const Location& l, int width, int height, double x, double y, double surfaceW, double surfaceH,
                  int factor) {
    const Exacts e = ExactsOf(l, height);
    const mpq_class w1(width - 1), h1(height - 1);
    // Scales the surface position to picture pixels, measures it from the middle and multiplies by
    // the spacing. x = 400 on a surface 800 wide with width 801 gives 400 - 400 = 0, so the centre
    // stays. Only the offset is rounded to 53 bits; adding it to the centre is exact, so the
    // centre's digits are not lost.
    const mpq_class ox = Bin::Round((ExactDouble(x) * w1 / ExactDouble(surfaceW) - w1 / 2) * e.sx.Exact()).Exact();
    const mpq_class oy = Bin::Round((ExactDouble(y) * h1 / ExactDouble(surfaceH) - h1 / 2) * e.s.Exact()).Exact();
    return Moved(l, e.re + ox, e.im + oy, ScaledRadius(e.r, mpq_class(1, factor)), height);
}

namespace {
std::pair<mpq_class, mpq_class> PixelOffset(const Exacts& e, int width, int height, int col, int row) {
    // Measured from the middle of the picture, which for an even width falls between two columns:
    // with width 4, column 1 is half a spacing to the left.
    const mpq_class ox = Bin::Round((mpq_class(col) - mpq_class(width - 1, 2)) * e.sx.Exact()).Exact();
    const mpq_class oy = Bin::Round((mpq_class(row) - mpq_class(height - 1, 2)) * e.s.Exact()).Exact();
    return {ox, oy};
}
}  // namespace

std::pair<std::string, std::string> PixelPoint(const Location& l, int width, int height, int col, int row) {
    const Exacts e = ExactsOf(l, height);
    const auto [ox, oy] = PixelOffset(e, width, height, col, row);
    // Uses the present spacing, so the point gets as many places as this view can resolve.
    const std::int64_t d = PlacesFor(e.s);
    return {Text(RoundPlaces(e.re + ox, d)), Text(RoundPlaces(e.im + oy, d))};
}

std::optional<Location> ScaledAbout(const Location& l, int width, int height, int col, int row, int factor,
                                    bool in) {
    const Exacts e = ExactsOf(l, height);
    const auto [ox, oy] = PixelOffset(e, width, height, col, row);
    const mpq_class f(factor);
    // The point p = c + o stays: c' = p + (c - p) k = c + o (1 - k).
    mpq_class k = in ? mpq_class(1, factor) : f;
    mpq_class r = ScaledRadius(e.r, k);
    if (r > kWidestRadius) {
        // The last step out lands on the widest radius.
        if (e.r >= kWidestRadius) return std::nullopt;
        r = kWidestRadius;
        k = r / e.r;
    }
    return Moved(l, e.re + ox * (1 - k), e.im + oy * (1 - k), r, height);
}

std::optional<Location> Widened(const Location& l, int factor) {
    const mpq_class was = ExactText(l.radius);
    mpq_class r = ScaledRadius(was, mpq_class(factor));
    if (r > kWidestRadius) {
        if (was >= kWidestRadius) return std::nullopt;
        r = kWidestRadius;
    }
    Location n = l;
    n.radius = Text(r);
    return n;
}

bool WithinWidest(double yMin, double yMax) {
    if (!std::isfinite(yMin) || !std::isfinite(yMax)) return false;
    return (ExactDouble(yMax) - ExactDouble(yMin)) / 2 <= kWidestRadius;
}

Location AsComputed(const Location& l, int height) {
    const mpq_class r = MadeRadius(ExactText(l.radius));
    const std::int64_t d = PlacesFor(SpacingBin(r, height));
    Location n = l;
    n.re = Text(RoundPlaces(ExactText(l.re), d));
    n.im = Text(RoundPlaces(ExactText(l.im), d));
    n.radius = Text(r);
    return n;
}

Location ShortestOf(const View& v, int width, int height) {
    Location l = LocationOf(v, width, height);
    for (std::string* t : {&l.re, &l.im, &l.radius}) {
        char buf[64];
        const auto end = std::to_chars(buf, buf + sizeof buf, NearestDouble(*t)).ptr;
        t->assign(buf, end);
    }
    return l;
}

Location RoundedToSpacing(const Location& l, int height) {
    const std::int64_t d = PlacesFor(SpacingBin(ExactText(l.radius), height));
    Location n = l;
    for (std::string* t : {&n.re, &n.im, &n.cre, &n.cim}) {
        // An empty constant stays empty, because Resolve reads that as no text given.
        if (!t->empty()) *t = Text(RoundPlaces(ExactText(*t), d));
    }
    return n;
}

std::string ZoomText(std::string_view radius, int digits) {
    mpfr_exp_t e = 0;
    std::string m = DecimalDigits(2 / ExactText(radius), digits, e);
    m.erase(m.find_last_not_of('0') + 1);
    std::string t(1, m[0]);
    if (m.size() > 1) t += '.' + m.substr(1);
    return t + 'E' + std::to_string(static_cast<long>(e) - 1);
}

DecimalText RadiusOfZoom(std::string_view zoom) {
    const Scan z = ScanDecimal(zoom, '.');
    if (z.error != LocationError::kNone) return {{}, z.error};
    if (z.zero || z.neg) return {{}, LocationError::kZoomNotPositive};
    // Radii deeper or wider than any location may have are refused before
    // the division, whose operands could be millions of digits long.
    if (z.order - 1 > -kDeepestRadiusExponent + 1) return {{}, LocationError::kZoomTooDeep};
    if (z.order < -1) return {{}, LocationError::kZoomTooSmall};
    const mpq_class radius = 2 / Exact(z);
    // Exact when it ends soon; otherwise to 30 significant digits, far below
    // what the pixel spacing (53 bits) can tell apart.
    const bool ends = EndOf(radius).ends && mpz_sizeinbase(radius.get_num_mpz_t(), 10) < 64;
    DecimalText r = ReadRadius(ends ? Text(radius) : SignificantText(radius, 30));
    if (r.error == LocationError::kRadiusRange) r.error = LocationError::kZoomTooSmall;
    if (r.error == LocationError::kRadiusTooDeep) r.error = LocationError::kZoomTooDeep;
    return r;
}

}  // namespace veltrin

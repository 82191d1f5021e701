#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "deep/DeepPicture.h"
#include "engine/View.h"

// Deep locations as exact decimal text: reading and checking them, the exact
// conversions between a view of doubles and a location, the zooms of a deep
// view, and the radius of a zoom. The arithmetic is exact (GMP rationals
// and MPFR at 53 bits with an unbounded exponent), so a view written anywhere
// reads back to the same centre and radius. The engine formats no text: the
// reasons are codes, put in words by picture/LocationFile.h.
namespace veltrin {

// A location's texts may be this long; a longer one is refused, never cut.
constexpr std::size_t kMaxLocationText = 1000000;
// Exponents beyond this are refused as overflowing: with the digits above
// they bound every exact value to about 2,000,000 decimal places.
constexpr std::int64_t kMaxLocationExponent = 1000000;
// The widest radius a location may have; Zoom Out and the wheel stop there.
constexpr int kWidestRadius = 10;
// Iteration limits of deep views: counts are 32-bit.
constexpr std::int64_t kMaxDeepLimit = 2147483647;

// What is wrong with one text, or kNone.
enum class LocationError {
    kNone,
    kTooLong,        // longer than kMaxLocationText
    kNotNumber,      // not digits with one decimal separator and an optional exponent
    kExponent,       // an exponent beyond kMaxLocationExponent
    kCentreRange,    // a centre outside -4 .. 4
    kRadiusRange,    // a radius of 0, negative or above 10
    kRadiusTooDeep,  // a radius below 10^kDeepestRadiusExponent (deep/DeepPicture.h)
    kLimitRange,     // a limit outside 1 .. kMaxDeepLimit
    kZoomNotPositive,  // a zoom of 0 or below
    kZoomTooSmall,     // a zoom below 0.2: a radius above 10
    kZoomTooDeep,      // a zoom beyond 2e10000: a radius below 10^kDeepestRadiusExponent
};

// Reads a decimal text: an optional sign, digits with at most one decimal
// separator ('.' or `point`), an optional exponent (e or E, an optional sign,
// digits). No spaces, no group separators, no hex, no words. On success the
// text is returned with its separator written as a dot and nothing else
// changed.
struct DecimalText {
    std::string text;
    LocationError error = LocationError::kNone;
};
DecimalText ReadCentre(std::string_view s, char point = '.');
DecimalText ReadRadius(std::string_view s, char point = '.');
// A limit of a deep view, 1 .. kMaxDeepLimit, plain digits.
std::optional<std::int32_t> ReadDeepLimit(std::string_view s);

// The double nearest to a decimal text that passes ReadCentre.
double NearestDouble(std::string_view decimal);

// The first fault of a location's texts (centre Re, Im, then the radius),
// with which of them it is (0 re, 1 im, 2 radius).
struct LocationCheck {
    LocationError error = LocationError::kNone;
    int field = -1;
};
LocationCheck CheckLocation(const Location& l);

// The exact location of a double view shown at width x height: centre
// ((xMin + xMax) / 2, (yMin + yMax) / 2), radius (yMax - yMin) / 2 and the
// aspect ((xMax - xMin) / (W - 1)) / ((yMax - yMin) / (H - 1)) rounded once.
// The Julia constant stays in the view's doubles (cre, cim empty).
Location LocationOf(const View& v, int width, int height);

// Whether two neighbouring pixels of the picture (columns 1 .. width - 1, rows
// 1 .. height - 1, mapped as the render loop maps them) start their orbits on
// the same coordinate: the view is finer than doubles resolve, and is drawn
// deep. An orbit starts at the pixel's point plus (startX, startY): 0 for the
// Mandelbrot set, the constant for a Julia set (z0 = point + c), so that
// fl(x_k + cx) == fl(x_{k+1} + cx) (or the same in y) is beyond precision.
bool BeyondPrecision(double xMin, double xMax, double yMin, double yMax, int width, int height, double startX = 0,
                     double startY = 0);

// The double view of a location: xMin = RN(cx - sx (W-1)/2), xMax = RN(cx +
// sx (W-1)/2), yMin = RN(cy - r), yMax = RN(cy + r), with s = RN53(2r / (H -
// 1)) and sx = RN53(a s). For a deep location these are its nearest doubles,
// for display only. The location's texts must pass CheckLocation.
struct Bounds {
    double xMin, xMax, yMin, yMax;
};
Bounds DoubleBounds(const Location& l, int width, int height);

// The view as it is drawn at width x height: a location that doubles resolve
// becomes its double view (location cleared, the Julia constant read from
// cre/cim when given); a deep one keeps its location and gets its nearest
// doubles as bounds; a double view beyond precision becomes its exact
// location (one that is empty, reversed or not finite stays as it is).
// Nothing else changes.
View Resolve(const View& v, int width, int height);

// The pixel spacing s = RN53(2r / (H - 1)) as mantissa * 2^exponent with
// 0.5 <= mantissa < 1, for a radius text that passes ReadRadius.
struct Spacing {
    double mantissa;
    long exponent;
};
Spacing SpacingOf(std::string_view radius, int height);

// 2 / radius to three significant digits ("1.4e433"): the zoom depth.
std::string ZoomDepthText(std::string_view radius);

// Zooms of a deep view shown at width x height on a surface of surfaceW x
// surfaceH. The new centre keeps the decimal places that reach 2^-64 s of the
// new view and no more; the radius has kRadiusDigits significant digits.
// A drag zoom by `factor` released at (x, y): the point under the pointer
// becomes the centre.
Location ZoomedAt(const Location& l, int width, int height, double x, double y, double surfaceW,
                  double surfaceH, int factor);
// The point of pixel (col, row), the centre plus (RN53((col - (W-1)/2) sx),
// RN53((row - (H-1)/2) s)), to the same decimal places.
std::pair<std::string, std::string> PixelPoint(const Location& l, int width, int height, int col, int row);
// The view scaled by 1 / factor (in) or factor (out) about the point of pixel
// (col, row), which stays where it is. Out stops at a radius of 10: a step
// that would pass it lands on 10, and from 10 there is none (nullopt).
std::optional<Location> ScaledAbout(const Location& l, int width, int height, int col, int row, int factor,
                                    bool in);
// The view widened `factor` times about its centre, to a radius of 10 at
// most; nullopt from a radius of 10.
std::optional<Location> Widened(const Location& l, int factor);
// Whether a view of doubles from yMin to yMax has a radius of 10 at most,
// exactly as its location would say.
bool WithinWidest(double yMin, double yMax);

// Significant digits of a radius made by a zoom: the view's radius is then
// exactly what its field shows, and 17 digits tell every spacing apart.
constexpr int kRadiusDigits = 17;

// A location computed rather than typed (a double view zoomed past what
// doubles resolve): its centre to the decimal places that reach 2^-64 of a
// pixel at this height, its radius to kRadiusDigits, as a zoom makes them.
// The Julia constant is kept.
Location AsComputed(const Location& l, int height);

// The location of a view of doubles as its fields show it: each number the
// shortest decimal that reads back to the double nearest its exact value.
Location ShortestOf(const View& v, int width, int height);

// The location with its centre (and a Julia constant given as text) kept to
// the decimal places that reach 2^-64 s at this height, as after a zoom: what
// a centre of a million digits is written as where room is short.
Location RoundedToSpacing(const Location& l, int height);

// 2 / radius to `digits` significant digits with an E exponent and no
// trailing zeros ("1.4285714285714285714E433"): the zoom of a location file.
std::string ZoomText(std::string_view radius, int digits);

// The radius of a location given by its zoom, 2 / zoom: exact when that
// ends within 64 digits, otherwise to 30 significant digits. Refused as a
// zoom: kZoomNotPositive, kZoomTooSmall or kZoomTooDeep.
DecimalText RadiusOfZoom(std::string_view zoom);

}  // namespace veltrin

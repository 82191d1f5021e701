#pragma once

// A dive: a straight zoom from a start radius into a target location, and
// the plan that fixes every strip of its exponential map and every frame's
// radius. The plan is the one input of every later process.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace veltrin::video {

enum class LimitRule { Auto, Fixed };

// What the user asks for.
struct DiveSettings {
    // The target: centre and radius (half the height) as decimal text.
    std::string re, im, radius;
    bool julia = false;
    std::string cre = "0", cim = "0";  // the Julia constant as decimal text
    std::int32_t limit = 1000;
    std::string radiusStart = "2";
    int width = 1920, height = 1080;
    int fps = 60;
    double speed = 1;  // octaves per second
    double ease = 1;   // seconds of ramp at each end
    double hold = 2;   // seconds on the final view
    int oversampling = 1;
    int samples = 1;   // per frame pixel, for the frames
    LimitRule limitRule = LimitRule::Auto;
    bool exact = false;     // every iteration taken (no bilinear steps)
    bool distance = false;  // strips carry the distance estimate
    std::string colouring = "smooth";
};

inline constexpr int kMinSide = 16, kMaxWidth = 7680, kMaxHeight = 4320;
inline constexpr int kMaxFps = 240;
inline constexpr double kMinSpeed = 0.01, kMaxSpeed = 100, kMaxEase = 60, kMaxHold = 3600;
inline constexpr int kMaxOversampling = 4, kMaxSamples = 64;
inline constexpr double kMaxStartRadius = 10;

// What every strip depends on: a change here changes strips.
struct StripPart {
    std::string version;
    std::string re, im;          // centre_re, centre_im
    std::string radiusStart;     // radius_start (r0)
    std::string radiusEnd;       // radius_end (r1)
    bool julia = false;
    std::string cre, cim;
    std::int32_t limit = 0;      // the target's
    LimitRule limitRule = LimitRule::Auto;
    bool exact = false;
    bool distance = false;
    int oversampling = 1, width = 0, height = 0;
    int columns = 0, rows = 0;   // U, V
    std::int64_t topExponent = 0;  // e0
    int strips = 0;              // J
    long referenceBits = 0;      // the precision of the one reference
    std::vector<std::int32_t> limits;  // L_j

    bool operator==(const StripPart&) const = default;
};

// Everything else: frames can change without touching a strip.
struct FramePart {
    int fps = 60;
    double speed = 1, ease = 1, easeAsked = 1, hold = 2;
    bool easeShrunk = false;
    int samples = 1;
    std::string colouring;
    std::int64_t frames = 0;
    std::vector<std::string> frameRadii;  // 17 significant digits each

    bool operator==(const FramePart&) const = default;
};

struct Plan {
    StripPart strip;
    FramePart frame;
};

// The first fault of the settings as one line naming the setting, or "".
std::string CheckSettings(const DiveSettings& s);

// The geometry of the strips and the frame part; the limits are left empty
// (they need the reference). The settings must have passed CheckSettings.
Plan PlanGeometry(const DiveSettings& s);

// The octaves of a dive and the time of its motion (without the hold), and
// log2 r(t) for t >= 0: monotone, C1, r(0) = r0, r(end) = r1.
struct DiveCurve {
    double log2Start = 0, log2End = 0;
    double speed = 1, ease = 1, motion = 0;
    double Log2RadiusAt(double t) const;
};
DiveCurve CurveOf(const StripPart& s, const FramePart& f);

// The strips the last frame shows: j >= this index.
int FirstFinalStrip(const StripPart& s);

// The record of the strip part of a plan (what its SHA-256 is taken of).
std::string StripPartText(const StripPart& s);

}  // namespace veltrin::video

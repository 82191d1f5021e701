/*
 * Turns a plan into JSON text and back, and derives the keys that tie strips to it. StripJson is
 * the single record of the strip part: PlanText stores it, StripPartHash hashes it and
 * FirstDifference compares it, so a field added there reaches all three, while ReadPlan must be
 * extended by hand. ReadPlan takes values through checking helpers that throw Bad on the first
 * fault, and turns that into the error of its result.
 */
#include "video/PlanFile.h"

#include <nlohmann/json.hpp>

#include "video/DiveReference.h"
#include "video/Sha256.h"

namespace veltrin::video {

using nlohmann::json;

namespace {

constexpr const char* kFormat = "veltrin-dive-plan";

// The library keeps object keys sorted, so the order written here does not affect the dumped text.
// A renamed key or a changed value form does, and with it every StripPartHash.
json StripJson(const StripPart& s) {
    return json{{"version", s.version},
                {"center_re", s.re},
                {"center_im", s.im},
                {"radius_start", s.radiusStart},
                {"radius_end", s.radiusEnd},
                {"kind", s.julia ? "julia" : "mandelbrot"},
                {"c_re", s.cre},
                {"c_im", s.cim},
                {"limit", s.limit},
                {"limit_rule", s.limitRule == LimitRule::Fixed ? "fixed" : "auto"},
                {"setting", s.exact ? "exact" : "default"},
                {"distance", s.distance},
                {"oversampling", s.oversampling},
                {"width", s.width},
                {"height", s.height},
                {"columns", s.columns},
                {"rows", s.rows},
                {"top_exponent", s.topExponent},
                {"strips", s.strips},
                {"reference_bits", s.referenceBits},
                {"limits", s.limits}};
}

// Finite doubles are dumped with enough digits to read back as the same value, so speed, ease and
// hold survive the round trip exactly.
json FrameJson(const FramePart& f) {
    return json{{"fps", f.fps},           {"speed", f.speed},         {"ease", f.ease},
                {"ease_asked", f.easeAsked}, {"ease_shrunk", f.easeShrunk}, {"hold", f.hold},
                {"samples", f.samples},   {"colouring", f.colouring}, {"frames", f.frames},
                {"frame_radii", f.frameRadii}};
}

// Thrown by the helpers below and caught in ReadPlan, where what becomes PlanRead::error.
struct Bad {
    std::string what;
};

const json& At(const json& o, const char* key) {
    const auto it = o.find(key);
    if (it == o.end()) throw Bad{std::string("it has no ") + key};
    return *it;
}

std::string Text(const json& o, const char* key) {
    const json& v = At(o, key);
    if (!v.is_string()) throw Bad{std::string(key) + " is not text"};
    return v.get<std::string>();
}

std::int64_t Int(const json& o, const char* key, std::int64_t lo, std::int64_t hi) {
    const json& v = At(o, key);
    if (!v.is_number_integer()) throw Bad{std::string(key) + " is not a whole number"};
    const std::int64_t n = v.get<std::int64_t>();
    // A whole number above the signed 64-bit range wraps on conversion: 18446744073709551615
    // becomes -1, which would pass for top_exponent with its range of -64 to 64. The unsigned
    // comparison rejects it, and needs hi to be nonnegative.
    if (n < lo || n > hi || (v.is_number_unsigned() && v.get<std::uint64_t>() > static_cast<std::uint64_t>(hi)))
        throw Bad{std::string(key) + " is out of range"};
    return n;
}

double Number(const json& o, const char* key, double lo, double hi) {
    const json& v = At(o, key);
    if (!v.is_number()) throw Bad{std::string(key) + " is not a number"};
    const double x = v.get<double>();
    // Written as a negated range test so that a NaN, which fails both comparisons, is refused.
    if (!(x >= lo && x <= hi)) throw Bad{std::string(key) + " is out of range"};
    return x;
}

bool Flag(const json& o, const char* key) {
    const json& v = At(o, key);
    if (!v.is_boolean()) throw Bad{std::string(key) + " is not true or false"};
    return v.get<bool>();
}

std::string OneOf(const json& o, const char* key, const char* a, const char* b) {
    std::string s = Text(o, key);
    if (s != a && s != b) throw Bad{std::string(key) + " is neither " + a + " nor " + b};
    return s;
}

// Bounds of what any plan of this program holds.
constexpr std::int64_t kMaxStrips = 100000;
constexpr std::int64_t kMaxFrames = 100000000;

}  // namespace

// Hashes the compact dump, not the indented text PlanText writes, so the layout of the file has no
// part in the key.
std::string StripPartHash(const StripPart& s) {
    const std::string text = StripJson(s).dump();
    return Hex(Sha256Of(text.data(), text.size()));
}

std::string StripPartText(const StripPart& s) { return StripJson(s).dump(); }

std::string PlanText(const Plan& plan) {
    json j{{"format", kFormat},
           {"version", plan.strip.version},
           {"strip_part", StripJson(plan.strip)},
           {"frame_part", FrameJson(plan.frame)}};
    return j.dump(1) + "\n";
}

PlanRead ReadPlan(std::string_view bytes) {
    PlanRead r;
    // With the last argument false, a syntax error gives a discarded value instead of an
    // exception.
    const json j = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (j.is_discarded() || !j.is_object()) {
        r.error = "it is not JSON";
        return r;
    }
    try {
        if (Text(j, "format") != kFormat) throw Bad{"it is not a dive's plan"};
        const std::string version = Text(j, "version");
        // Checked before the parts are read, so a plan with other fields is reported as another
        // version's and not as damaged.
        if (version != VELTRIN_VERSION) {
            r.otherVersion = true;
            throw Bad{"it was made by version " + version.substr(0, 40) + ", this is " + VELTRIN_VERSION};
        }
        const json& sp = At(j, "strip_part");
        const json& fp = At(j, "frame_part");
        if (!sp.is_object() || !fp.is_object()) throw Bad{"its parts are not objects"};
        Plan p;
        StripPart& s = p.strip;
        s.version = Text(sp, "version");
        if (s.version != version) throw Bad{"its parts' versions differ"};
        s.re = Text(sp, "center_re");
        s.im = Text(sp, "center_im");
        s.radiusStart = Text(sp, "radius_start");
        s.radiusEnd = Text(sp, "radius_end");
        s.julia = OneOf(sp, "kind", "mandelbrot", "julia") == "julia";
        s.cre = Text(sp, "c_re");
        s.cim = Text(sp, "c_im");
        s.limit = static_cast<std::int32_t>(Int(sp, "limit", 1, 2147483647));
        s.limitRule = OneOf(sp, "limit_rule", "auto", "fixed") == "fixed" ? LimitRule::Fixed : LimitRule::Auto;
        s.exact = OneOf(sp, "setting", "exact", "default") == "exact";
        s.distance = Flag(sp, "distance");
        s.oversampling = static_cast<int>(Int(sp, "oversampling", 1, kMaxOversampling));
        s.width = static_cast<int>(Int(sp, "width", kMinSide, kMaxWidth));
        s.height = static_cast<int>(Int(sp, "height", kMinSide, kMaxHeight));
        // The largest size CheckSettings admits, 7680 by 4320 at oversampling 4, gives 110736
        // columns and 12216 rows in PlanGeometry, within both bounds.
        s.columns = static_cast<int>(Int(sp, "columns", 8, 1 << 17));
        s.rows = static_cast<int>(Int(sp, "rows", 1, 1 << 14));
        s.topExponent = Int(sp, "top_exponent", -64, 64);
        s.strips = static_cast<int>(Int(sp, "strips", 1, kMaxStrips));
        s.referenceBits = static_cast<long>(Int(sp, "reference_bits", 64, 64 + 4 * kMaxStrips));
        const json& limits = At(sp, "limits");
        // PlanGeometry leaves limits empty, and strips is at least 1, so a plan saved before its
        // limits were filled in is refused here.
        if (!limits.is_array() || limits.size() != static_cast<std::size_t>(s.strips))
            throw Bad{"limits is not one number per strip"};
        for (const json& l : limits) {
            // A number too large for the signed type wraps to a negative one here and fails the
            // lower bound of 1.
            if (!l.is_number_integer() || l.get<std::int64_t>() < 1 || l.get<std::int64_t>() > s.limit)
                throw Bad{"limits holds a value out of range"};
            s.limits.push_back(static_cast<std::int32_t>(l.get<std::int64_t>()));
        }
        FramePart& f = p.frame;
        f.fps = static_cast<int>(Int(fp, "fps", 1, kMaxFps));
        f.speed = Number(fp, "speed", kMinSpeed, kMaxSpeed);
        f.ease = Number(fp, "ease", 0, kMaxEase);
        f.easeAsked = Number(fp, "ease_asked", 0, kMaxEase);
        f.easeShrunk = Flag(fp, "ease_shrunk");
        f.hold = Number(fp, "hold", 0, kMaxHold);
        f.samples = static_cast<int>(Int(fp, "samples", 1, kMaxSamples));
        f.colouring = Text(fp, "colouring");
        f.frames = Int(fp, "frames", 1, kMaxFrames);
        const json& radii = At(fp, "frame_radii");
        if (!radii.is_array() || radii.size() != static_cast<std::size_t>(f.frames))
            throw Bad{"frame_radii is not one radius per frame"};
        for (const json& t : radii) {
            if (!t.is_string()) throw Bad{"frame_radii holds a value that is not text"};
            f.frameRadii.push_back(t.get<std::string>());
        }
        // Set only after the last check, so a throw anywhere above leaves plan empty beside the
        // error.
        r.plan = std::move(p);
    } catch (const Bad& b) {
        r.error = b.what;
    } catch (const json::exception&) {
        r.error = "it holds a value of the wrong kind";
    }
    return r;
}

std::string FirstDifference(const StripPart& a, const StripPart& b) {
    // The settings first, then what follows from them.
    static const char* const kOrder[] = {"version",    "center_re", "center_im",  "radius_start", "radius_end",
                                         "kind",       "c_re",      "c_im",       "limit",        "limit_rule",
                                         "setting",    "distance",  "oversampling", "width",      "height",
                                         "columns",    "rows",      "top_exponent", "strips",     "reference_bits",
                                         "limits"};
    const json ja = StripJson(a), jb = StripJson(b);
    for (const char* key : kOrder)
        if (ja.at(key) != jb.at(key)) return key;
    // Finds a difference here only if StripJson has a key that kOrder lacks; the whole part is
    // then named.
    return ja == jb ? "" : "strip_part";
}

}  // namespace veltrin::video

namespace veltrin::video {

// The limits need the reference before they can be known, so they are cleared here: the key is the
// same before and after they are filled in.
std::string ReferenceKey(const StripPart& plan) {
    StripPart s = plan;
    s.limits.clear();
    return StripPartHash(s);
}

}  // namespace veltrin::video

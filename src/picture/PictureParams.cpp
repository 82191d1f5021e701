/*
 * Checks the parameters of a picture and turns them into key=value text and back, the text
 * ExportPicture puts into its PNG files. One table per enum gives the names in both directions.
 * The Check functions return an empty string for a good value and the reason for a bad one, and
 * Validate returns the first reason found. ParseText ends in Validate, so parsed parameters meet
 * the same limits as those to be exported; ToText checks nothing and relies on valid ones.
 */
#include "picture/PictureParams.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/Location.h"
#include "picture/LocationFile.h"
#include "texts/Texts.h"

namespace veltrin::picture {

const char* KindText(FractalKind k) {
    for (const auto& n : kKindNames)
        if (n.kind == k) return n.name;
    // Empty rather than null for a value not in the table; Validate tells such a value by the
    // empty name.
    return "";
}

const char* ModeText(ColorMode m) {
    for (const auto& n : kModeNames)
        if (n.mode == m) return n.name;
    return "";
}

std::optional<FractalKind> KindFromText(std::string_view s) {
    for (const auto& n : kKindNames)
        if (s == n.name) return n.kind;
    return std::nullopt;
}

std::optional<ColorMode> ModeFromText(std::string_view s) {
    for (const auto& n : kModeNames)
        if (s == n.name) return n.mode;
    return std::nullopt;
}

const char* TransferText(Transfer t) {
    for (const auto& n : kTransferNames)
        if (n.transfer == t) return n.name;
    return "";
}

std::optional<Transfer> TransferFromText(std::string_view s) {
    for (const auto& n : kTransferNames)
        if (s == n.name) return n.transfer;
    return std::nullopt;
}

namespace {
bool Finite(double v) { return std::isfinite(v); }

// A view axis whose points can all be computed: finite ends, the first
// below the second, and a finite span.
bool GoodAxis(double lo, double hi) { return Finite(lo) && Finite(hi) && lo < hi && Finite(hi - lo); }
}  // namespace

std::string CheckSize(long long width, long long height) {
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide) return texts::kBadSize;
    return {};
}

std::string CheckView(double xMin, double xMax, double yMin, double yMax) {
    // The span is tested apart from the ends because it can overflow with both finite: -1e308 to
    // 1e308 gives infinity. A NaN end fails as not finite.
    if (!GoodAxis(xMin, xMax) || !GoodAxis(yMin, yMax)) return texts::kBadView;
    return {};
}

std::string CheckConstant(double cx, double cy) {
    // Holds for Mandelbrot pictures too, since ToText writes c for every kind and ParseNumber
    // would refuse the inf or nan written for such a value.
    if (!Finite(cx) || !Finite(cy)) return texts::kBadConstant;
    return {};
}

std::string CheckLimit(long long limit) {
    if (limit < kMinLimit || limit > kMaxLimit) return texts::kBadLimit;
    return {};
}

std::string CheckDensity(double density) {
    if (!DensityInRange(density)) return texts::kBadDensity;
    return {};
}

std::string CheckDepth(double depth) {
    if (!DepthInRange(depth)) return texts::kBadDepth;
    return {};
}

std::string CheckShade(double shade) {
    if (!ShadeInRange(shade)) return texts::kBadShade;
    return {};
}

std::string CheckSamples(long long samples) {
    if (samples < kMinSamples || samples > kMaxSamples) return texts::kBadSamples;
    return {};
}

std::string CheckLocationTexts(const Location& l) {
    const LocationCheck c = CheckLocation(l);
    if (c.error == LocationError::kNone) return {};
    // LocationErrorText leaves out the field, so it is added here: field 2 is the radius, and any
    // other is reported as the centre.
    return std::string(c.field == 2 ? texts::kParamsRadius : texts::kParamsCentre) + LocationErrorText(c.error);
}

std::string Validate(const PictureParams& p) {
    // A deep view is its location; its bounds are only its nearest doubles,
    // which may all be one number.
    const std::string view =
        p.location ? CheckLocationTexts(*p.location) : CheckView(p.xMin, p.xMax, p.yMin, p.yMax);
    // The list is built in full before the loop starts, so every check in it runs and the order
    // only decides which reason is returned.
    for (const std::string& why : {CheckSize(p.width, p.height), view,
                                   CheckConstant(p.cx, p.cy), CheckLimit(p.limit), CheckDensity(p.density), CheckDepth(p.depth),
                                   CheckShade(p.shade), CheckSamples(p.samples)}) {
        if (!why.empty()) return why;
    }
    // An enum can hold a number that no enumerator has; without a name in the table ToText could
    // not write it in a form ParseText takes back.
    if (KindText(p.kind)[0] == '\0') return texts::kBadKind;
    if (ModeText(p.mode)[0] == '\0') return texts::kBadMode;
    if (TransferText(p.transfer)[0] == '\0') return texts::kBadTransfer;
    if (p.mode == ColorMode::Colors256 && !p.palette) return texts::kNeedPalette;
    return {};
}

std::string NumberText(double v) {
    char buf[64];
    // Without a precision to_chars writes the shortest text that reads back to the same double,
    // 0.1 as 0.1, and ignores the locale. The longest such text has 24 characters, so buf cannot
    // run out and r.ec needs no check.
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    return std::string(buf, r.ptr);
}

std::optional<double> ParseNumber(std::string_view s) {
    if (s.empty() || s.size() > 40) return std::nullopt;
    // from_chars takes no leading '+', and words only as "inf" / "nan",
    // refused below; digits, sign, dot and exponent are all it needs.
    for (char c : s) {
        if (!((c >= '0' && c <= '9') || c == '-' || c == '.' || c == 'e' || c == 'E' || c == '+')) return std::nullopt;
    }
    double v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // The whole text has to be used up: 1.5.2 stops after 1.5 and is refused. A number too large
    // for a double, such as 1e999, comes back with an error code.
    if (r.ec != std::errc() || r.ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::optional<int> ParseInt(std::string_view s) {
    // Twelve characters hold the longest int, -2147483648, with one to spare. from_chars reports
    // 2147483648 as out of range instead of wrapping round.
    if (s.empty() || s.size() > 12) return std::nullopt;
    int v = 0;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ec != std::errc() || r.ptr != s.data() + s.size()) return std::nullopt;
    return v;
}

namespace {
constexpr char kHex[] = "0123456789abcdef";

void Hex2(std::string& out, std::uint8_t v) {
    out += kHex[v >> 4];
    out += kHex[v & 15];
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Keeps empty parts, so a count of parts is exact: a,,b has three and an empty text has one. The
// parts are views into s and must not outlive its characters.
std::vector<std::string_view> Split(std::string_view s, char sep) {
    std::vector<std::string_view> parts;
    std::size_t pos = 0;
    while (true) {
        const std::size_t at = s.find(sep, pos);
        parts.push_back(s.substr(pos, at == std::string_view::npos ? std::string_view::npos : at - pos));
        if (at == std::string_view::npos) return parts;
        pos = at + 1;
    }
}

std::optional<Palette> ParsePalette(std::string_view s) {
    const auto parts = Split(s, ',');
    // A comma at the end would make a 257th, empty part and be refused here.
    if (parts.size() != 256) return std::nullopt;
    Palette p{};
    for (std::size_t i = 0; i < 256; ++i) {
        const std::string_view h = parts[i];
        if (h.size() != 6) return std::nullopt;
        int d[6];
        for (int k = 0; k < 6; ++k) {
            d[k] = HexDigit(h[static_cast<std::size_t>(k)]);
            if (d[k] < 0) return std::nullopt;
        }
        // ff8000 gives 15 * 16 + 15 = 255, then 128, then 0, in the order red, green, blue in
        // which ToText writes them.
        p[i] = {static_cast<std::uint8_t>(d[0] * 16 + d[1]), static_cast<std::uint8_t>(d[2] * 16 + d[3]),
                static_cast<std::uint8_t>(d[4] * 16 + d[5])};
    }
    return p;
}

// "a,b,c,..." of exactly n numbers.
bool ParseNumbers(std::string_view s, std::size_t n, double* out) {
    const auto parts = Split(s, ',');
    if (parts.size() != n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        const auto v = ParseNumber(parts[i]);
        if (!v) return false;
        // If a later part fails, out is left partly filled, so it may be used only after true.
        out[i] = *v;
    }
    return true;
}
}  // namespace

std::optional<std::pair<int, int>> ParseSize(std::string_view s) {
    // Splits at the first x: 1920x1080 gives 1920 and 1080, while 10x20x30 fails because ParseInt
    // cannot use up 20x30. Zero and negative numbers pass here and are left to CheckSize.
    const std::size_t x = s.find('x');
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = ParseInt(s.substr(0, x));
    const auto h = ParseInt(s.substr(x + 1));
    if (!w || !h) return std::nullopt;
    return std::pair{*w, *h};
}

std::string ToText(const PictureParams& p) {
    std::string t;
    t += "kind=";
    t += KindText(p.kind);
    t += "\nview=" + NumberText(p.xMin) + ',' + NumberText(p.xMax) + ',' + NumberText(p.yMin) + ',' +
         NumberText(p.yMax);
    t += "\nc=" + NumberText(p.cx) + ',' + NumberText(p.cy);
    if (p.location) {
        // A copy, so p stays as given if the centre is shortened. The 65536 bytes held back from
        // the limit leave room for the other lines, such as a palette of 256 * 6 + 255 = 1791
        // characters.
        Location l = *p.location;
        // Only a centre of a million digits needs this: kept to the places
        // that reach 2^-64 of a pixel, it draws the same picture.
        if (l.re.size() + l.im.size() + l.cre.size() + l.cim.size() > kMaxTextBytes - 65536)
            l = RoundedToSpacing(l, p.height);
        t += "\ncenter=" + l.re + ',' + l.im;
        t += "\nradius=" + l.radius;
        if (l.aspect != 1) t += "\naspect=" + NumberText(l.aspect);
        if (!l.cre.empty() || !l.cim.empty()) t += "\nc-text=" + l.cre + ',' + l.cim;
    }
    t += "\nlimit=" + std::to_string(p.limit);
    t += "\nmode=";
    t += ModeText(p.mode);
    // For SmoothColors the density cannot be left out merely for being the default, since
    // ParseText reads a missing one there as 1.
    if (p.Smooth() || p.density != kDefaultDensity) {
        t += "\ndensity=" + NumberText(p.density);
    }
    if (p.transfer != Transfer::Linear) t += std::string("\ntransfer=") + TransferText(p.transfer);
    if (p.distance) t += "\ndistance=1";
    // A depth or shade that was given is kept, with distance shading or not,
    // so that the text reads back to the same parameters.
    if (!p.autoDepth) t += "\ndepth=" + NumberText(p.depth);
    if (p.distance || p.shade != kDefaultShade) t += "\nshade=" + NumberText(p.shade);
    if (p.samples != 1) t += "\nsamples=" + std::to_string(p.samples);
    t += "\nsize=" + std::to_string(p.width) + 'x' + std::to_string(p.height);
    if (p.palette) {
        t += "\npalette=";
        for (std::size_t i = 0; i < p.palette->size(); ++i) {
            if (i) t += ',';
            const PalEntry e = (*p.palette)[i];
            Hex2(t, e.red);
            Hex2(t, e.green);
            Hex2(t, e.blue);
        }
    }
    t += '\n';
    return t;
}

ParseResult ParseText(std::string_view text) {
    auto fail = [](std::string why) { return ParseResult{std::nullopt, std::move(why)}; };
    if (text.size() > kMaxTextBytes) return fail(texts::kParamsTooLong);
    // The carriage return is refused as well, so lines must end in a bare line feed.
    for (unsigned char c : text) {
        // Written as plain ASCII lines; anything else is another program's
        // text or a damaged one.
        if (c != '\n' && (c < 0x20 || c > 0x7e)) return fail(texts::kParamsNotText);
    }
    PictureParams p;
    p.palette.reset();
    // Keys from Pal on may be missing.
    enum Key {
        // The order carries meaning: kKeys names the keys by position, and the check at the end
        // demands those before Pal. A new required key goes before Pal, an optional one after it,
        // and its name to the same place in kKeys.
        Kind, View, C, Limit, Mode, Size, Pal, Density, Center, Radius, Aspect, CText,
        TransferKey, Distance, Depth, Shade, Samples, KeyCount
    };
    static constexpr const char* kKeys[KeyCount] = {
        "kind",   "view",   "c",      "limit",    "mode",     "size",  "palette", "density",
        "center", "radius", "aspect", "c-text",   "transfer", "distance", "depth", "shade", "samples"};
    // Collects the location keys in whatever order they come; it becomes p.location only once a
    // centre and a radius are known to be there.
    Location deep;
    bool seen[KeyCount] = {};
    std::string_view body = text;
    // Otherwise the line feed at the end would give an empty last line, refused for its missing
    // equals sign. Just one is taken off, so a blank line at the end still fails, as does an empty
    // text.
    if (!body.empty() && body.back() == '\n') body.remove_suffix(1);
    for (std::string_view line : Split(body, '\n')) {
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos) return fail(std::string(texts::kParamsBadLine) + std::string(line.substr(0, 40)));
        const std::string_view key = line.substr(0, eq), value = line.substr(eq + 1);
        int k = 0;
        while (k < KeyCount && key != kKeys[k]) ++k;
        // Unlike ReadKfr, which passes over strange lines, an unknown key is an error, so no
        // setting is dropped in silence.
        if (k == KeyCount) return fail(std::string(texts::kParamsUnknownKey) + std::string(key.substr(0, 40)));
        if (seen[k]) return fail(std::string(texts::kParamsTwice) + kKeys[k]);
        seen[k] = true;
        switch (k) {
            case Kind: {
                const auto v = KindFromText(value);
                if (!v) return fail(texts::kBadKind);
                p.kind = *v;
                break;
            }
            case View: {
                double v[4];
                if (!ParseNumbers(value, 4, v)) return fail(texts::kBadView);
                p.xMin = v[0];
                p.xMax = v[1];
                p.yMin = v[2];
                p.yMax = v[3];
                break;
            }
            case C: {
                double v[2];
                if (!ParseNumbers(value, 2, v)) return fail(texts::kBadConstant);
                p.cx = v[0];
                p.cy = v[1];
                break;
            }
            case Limit: {
                const auto v = ParseInt(value);
                if (!v) return fail(texts::kBadLimit);
                p.limit = *v;
                break;
            }
            case Mode: {
                const auto v = ModeFromText(value);
                if (!v) return fail(texts::kBadMode);
                p.mode = *v;
                break;
            }
            case Size: {
                const auto v = ParseSize(value);
                if (!v) return fail(texts::kBadSize);
                p.width = v->first;
                p.height = v->second;
                break;
            }
            case Pal: {
                const auto v = ParsePalette(value);
                if (!v) return fail(texts::kBadPalette);
                p.palette = *v;
                break;
            }
            case Density: {
                const auto v = ParseNumber(value);
                if (!v) return fail(texts::kBadDensity);
                p.density = *v;
                break;
            }
            case TransferKey: {
                const auto v = TransferFromText(value);
                if (!v) return fail(texts::kBadTransfer);
                p.transfer = *v;
                break;
            }
            case Distance: {
                if (value != "0" && value != "1") return fail(texts::kBadDistance);
                p.distance = value == "1";
                break;
            }
            case Depth:
            case Shade: {
                const auto v = ParseNumber(value);
                if (!v) return fail(k == Depth ? texts::kBadDepth : texts::kBadShade);
                (k == Depth ? p.depth : p.shade) = *v;
                // Depth and shade share the reading but not the effect: only a given depth turns
                // the automatic one off.
                if (k == Depth) p.autoDepth = false;
                break;
            }
            case Samples: {
                const auto v = ParseInt(value);
                if (!v) return fail(texts::kBadSamples);
                p.samples = *v;
                break;
            }
            case Center:
            case CText: {
                const std::size_t comma = value.find(',');
                if (comma == std::string_view::npos) return fail(k == Center ? texts::kParamsCentrePair : texts::kBadConstant);
                const DecimalText re = ReadCentre(value.substr(0, comma)), im = ReadCentre(value.substr(comma + 1));
                const LocationError e = re.error != LocationError::kNone ? re.error : im.error;
                if (k == CText) {
                    // The Julia constant as written: any number the window's fields take.
                    if (e == LocationError::kNotNumber || e == LocationError::kTooLong || e == LocationError::kExponent)
                        return fail(texts::kBadConstant);
                    // The text is kept as it stands and not as re.text; errors other than the
                    // three above, such as one of range, do not matter here.
                    deep.cre = std::string(value.substr(0, comma));
                    deep.cim = std::string(value.substr(comma + 1));
                    break;
                }
                if (e != LocationError::kNone) return fail(std::string(texts::kParamsCentre) + LocationErrorText(e));
                deep.re = re.text;
                deep.im = im.text;
                break;
            }
            case Radius: {
                const DecimalText r = ReadRadius(value);
                if (r.error != LocationError::kNone) return fail(std::string(texts::kParamsRadius) + LocationErrorText(r.error));
                deep.radius = r.text;
                break;
            }
            case Aspect: {
                const auto v = ParseNumber(value);
                if (!v || !(*v > 0)) return fail(texts::kParamsAspect);
                deep.aspect = *v;
                break;
            }
        }
    }
    // Centre and radius come together or not at all, and an aspect or a c-text needs them. A
    // radius alone fails the first half, an aspect alone the second.
    if (seen[Center] != seen[Radius] || ((seen[Aspect] || seen[CText]) && !seen[Center]))
        return fail(texts::kParamsCentrePair);
    if (seen[Center]) p.location = deep;
    // Smooth Colors from before the density: one ramp entry per count.
    if (!seen[Density] && p.mode == ColorMode::SmoothColors) p.density = 1;
    // Done after all the lines, as keys may come in any order; the first one missing in the order
    // of Key is named.
    for (int k = 0; k < Pal; ++k) {
        if (!seen[k]) return fail(std::string(texts::kParamsMissing) + kKeys[k]);
    }
    // Needs all values in place: whether a palette is required depends on the mode, which may come
    // on a later line.
    if (std::string why = Validate(p); !why.empty()) return fail(std::move(why));
    return {p, {}};
}

}  // namespace veltrin::picture

/*
 * Turns a view's location into the text of a .kfr file and back, and carries that text to and from
 * disk. Reading runs from ReadKfrFile, which bounds the size, to ReadKfr, which checks the bytes,
 * gathers the four values and only then has them parsed. Writing runs the other way: KfrOf builds
 * the text in memory and WriteKfrFile puts it on disk. A failure travels as one line of text in
 * the result, and a KfrResult without a location is a failed one.
 */
#include "picture/LocationFile.h"

#include <algorithm>
#include <cmath>

#include "files/InputFile.h"
#include "files/PendingFile.h"
#include "texts/Texts.h"

namespace veltrin::picture {

const char* LocationErrorText(LocationError e) {
    switch (e) {
        case LocationError::kNone: return "";
        case LocationError::kTooLong: return texts::kLocTooLong;
        case LocationError::kNotNumber: return texts::kLocNotNumber;
        case LocationError::kExponent: return texts::kLocExponent;
        case LocationError::kCentreRange: return texts::kLocCentreRange;
        case LocationError::kRadiusRange: return texts::kLocRadiusRange;
        case LocationError::kRadiusTooDeep: return texts::kLocRadiusTooDeep;
        case LocationError::kLimitRange: return texts::kLocLimitRange;
        case LocationError::kZoomNotPositive: return texts::kLocZoomNotPositive;
        case LocationError::kZoomTooSmall: return texts::kLocZoomTooSmall;
        case LocationError::kZoomTooDeep: return texts::kLocZoomTooDeep;
    }
    return "";
}

namespace {
KfrResult Fail(std::string why) {
    KfrResult r;
    r.error = std::move(why);
    return r;
}

// UTF-16 shows as its byte-order mark, or as ASCII characters each with a
// zero byte on the same side, over the first 64 bytes.
bool Utf16(std::string_view b) {
    if (b.substr(0, 2) == "\xff\xfe" || b.substr(0, 2) == "\xfe\xff") return true;
    // Rounded down to whole pairs, 7 bytes to 6, so b[i + 1] stays inside the text.
    const std::size_t n = std::min<std::size_t>(b.size(), 64) / 2 * 2;
    // Without a pair both flags below would stay true, and an empty file would pass for UTF-16.
    if (n == 0) return false;
    bool little = true, big = true;
    for (std::size_t i = 0; i < n; i += 2) {
        const unsigned char lo = static_cast<unsigned char>(b[i]), hi = static_cast<unsigned char>(b[i + 1]);
        little = little && hi == 0 && lo != 0 && lo < 0x80;
        big = big && lo == 0 && hi != 0 && hi < 0x80;
    }
    return little || big;
}

std::string_view Trim(std::string_view v) {
    const std::size_t a = v.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) return {};
    return v.substr(a, v.find_last_not_of(" \t\r") - a + 1);
}
}  // namespace

KfrResult ReadKfr(std::string_view bytes) {
    if (bytes.size() > kMaxKfrBytes) return Fail(texts::kTooLarge);
    // Tested before the control characters, as the zero bytes of UTF-16 would otherwise get the
    // vaguer reason given for a binary file.
    if (Utf16(bytes)) return Fail(texts::kKfrUtf16);
    // Control characters other than the white space of text lines: a
    // binary file.
    for (const unsigned char c : bytes)
        if (c < 0x20 ? !(c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') : c == 0x7f)
            return Fail(texts::kKfrNotText);
    // Left in place, the mark would become part of the first key, and a Re on the first line would
    // not be found.
    if (bytes.substr(0, 3) == "\xef\xbb\xbf") bytes.remove_prefix(3);

    enum { Re, Im, Zoom, Iter, KeyCount };
    static constexpr const char* kKeys[KeyCount] = {"Re", "Im", "Zoom", "Iterations"};
    std::string_view values[KeyCount];
    bool seen[KeyCount] = {};
    // A last line without a line feed ends at bytes.size(), and pos then steps past it to end the
    // loop. Text that ends in a line feed yields one more, empty line, which is skipped for want
    // of a colon.
    for (std::size_t pos = 0; pos <= bytes.size();) {
        std::size_t end = bytes.find('\n', pos);
        if (end == std::string_view::npos) end = bytes.size();
        const std::string_view line = bytes.substr(pos, end - pos);
        pos = end + 1;
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view key = Trim(line.substr(0, colon));
        for (int k = 0; k < KeyCount; ++k) {
            if (key != kKeys[k]) continue;
            if (seen[k]) return Fail(std::string(texts::kKfrTwice) + kKeys[k] + ':');
            seen[k] = true;
            values[k] = Trim(line.substr(colon + 1));
        }
    }
    for (int k = 0; k < KeyCount; ++k) {
        if (!seen[k]) return Fail(std::string(texts::kKfrMissing) + kKeys[k] + ':');
    }
    auto bad = [](int k, LocationError e) { return Fail(std::string(kKeys[k]) + ": " + LocationErrorText(e)); };

    const DecimalText re = ReadCentre(values[Re]), im = ReadCentre(values[Im]);
    if (re.error != LocationError::kNone) return bad(Re, re.error);
    if (im.error != LocationError::kNone) return bad(Im, im.error);
    const DecimalText radius = RadiusOfZoom(values[Zoom]);
    if (radius.error != LocationError::kNone) return bad(Zoom, radius.error);
    const auto limit = ReadDeepLimit(values[Iter]);
    if (!limit) return bad(Iter, LocationError::kLimitRange);
    KfrResult ok;
    ok.location = Location{re.text, im.text, radius.text, 1, {}, {}};
    ok.limit = *limit;
    return ok;
}

KfrText KfrOf(const Location& given, FractalKind kind, std::int32_t limit, int width, int height) {
    KfrText r;
    if (kind != FractalKind::MandelbrotSet) {
        r.error = texts::kLocationJulia;
        return r;
    }
    // A view of doubles is square to the rounding of its bounds.
    if (!(std::fabs(given.aspect - 1) <= 1e-9)) {
        // The test is negated so that a NaN aspect, for which <= is false, also ends here.
        r.error = texts::kLocationStretched;
        return r;
    }
    // Brought to what ReadKfr builds, aspect 1 and no constant, so that the bounds compared below
    // are those a reader of the file will get.
    Location l = given;
    l.aspect = 1;
    l.cre.clear();
    l.cim.clear();
    const Spacing s = SpacingOf(l.radius, height);
    const Bounds b = DoubleBounds(l, width, height);
    std::string zoom;
    // The first length that survives the round trip wins; the comparison is exact, so even a
    // last-bit difference in the bounds asks for another digit. Lengths that RadiusOfZoom refuses
    // are passed over, and if none matches, the 40-digit text is the one written.
    for (int digits = 20; digits <= 40; ++digits) {
        zoom = ZoomText(l.radius, digits);
        const DecimalText back = RadiusOfZoom(zoom);
        if (back.error != LocationError::kNone) continue;
        Location read = l;
        read.radius = back.text;
        const Spacing s2 = SpacingOf(back.text, height);
        const Bounds b2 = DoubleBounds(read, width, height);
        if (s2.mantissa == s.mantissa && s2.exponent == s.exponent && b2.xMin == b.xMin && b2.xMax == b.xMax &&
            b2.yMin == b.yMin && b2.yMax == b.yMax)
            break;
    }
    r.text = "Re: " + l.re + "\r\nIm: " + l.im + "\r\nZoom: " + zoom + "\r\nIterations: " + std::to_string(limit) + "\r\n";
    return r;
}

bool WriteKfrFile(const std::string& path, const std::string& text, std::string& error) {
    files::PendingFile out;
    // The steps short-circuit, so Commit is reached only with the whole text written.
    if (!out.Open(path) || !out.Write(text.data(), text.size()) || !out.Commit()) {
        error = out.Error();
        return false;
    }
    return true;
}

KfrResult ReadKfrFile(const std::string& path) {
    files::InputFile in;
    if (!in.Open(path)) return Fail(in.Error());
    // Checked before the buffer is made, so an oversized file costs no memory.
    if (in.Size() > kMaxKfrBytes) return Fail(texts::kTooLarge);
    std::string bytes(static_cast<std::size_t>(in.Size()) + 1, '\0');
    std::size_t got = 0;
    // One byte more than the size, so a file grown since the look is seen.
    if (!in.ReadUpTo(bytes.data(), bytes.size(), got)) return Fail(in.Error());
    if (got > kMaxKfrBytes) return Fail(texts::kTooLarge);
    // Drops the unread tail, whose zero bytes ReadKfr would take for a binary file.
    bytes.resize(got);
    return ReadKfr(bytes);
}

}  // namespace veltrin::picture

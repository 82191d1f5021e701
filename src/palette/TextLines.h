#pragma once

// What the text palette readers share: the byte order mark a text may start
// with, and for the line-based ones (GIMP, Fractint map) lines cut at LF with
// a CR before it dropped, and strict byte values.
#include <charconv>
#include <cstddef>
#include <string>
#include <string_view>

#include "palette/PaletteResult.h"
#include "texts/Texts.h"

namespace veltrin::textlines {

// The UTF-8 byte order mark, skipped before a text palette's first field.
inline constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

inline bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Longer lines are refused rather than read: no palette needs them.
inline constexpr std::size_t kMaxLineBytes = 16 * 1024;
// The most of a text palette that is read.
inline constexpr std::size_t kMaxFileBytes = 4u << 20;

class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}
    // The next line without its line end; false at the end of the text.
    // tooLong is set for a line longer than kMaxLineBytes.
    bool Next(std::string_view& line, bool& tooLong) {
        if (pos_ >= text_.size()) return false;
        std::size_t end = text_.find('\n', pos_);
        if (end == std::string_view::npos) end = text_.size();
        line = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++number_;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        tooLong = line.size() > kMaxLineBytes;
        return true;
    }
    int Number() const { return number_; }
    // Whether the last line read ended at the end of the text, with no line end.
    bool AtEnd() const { return pos_ >= text_.size(); }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
};

inline bool IsBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view TrimLeft(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    return s;
}

// The next run of non-blank characters, or an empty view at the end.
inline std::string_view NextToken(std::string_view& s) {
    s = TrimLeft(s);
    std::size_t n = 0;
    while (n < s.size() && !IsBlank(s[n])) ++n;
    const std::string_view token = s.substr(0, n);
    s.remove_prefix(n);
    return token;
}

// A whole decimal number from 0 to 255, digits only.
inline bool ParseByte(std::string_view token, int& v) {
    if (token.empty() || token.size() > 3) return false;
    for (char c : token)
        if (c < '0' || c > '9') return false;
    const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size(), v);
    return ec == std::errc{} && ptr == token.data() + token.size() && v <= 255;
}

// "Line 12: " and the reason.
inline PaletteResult LineFault(PaletteStatus status, int line, const char* reason) {
    return PaletteResult::Failure(status, std::string(texts::kLinePrefix) + std::to_string(line) +
                                              texts::kLineSeparator + reason);
}

// Three byte values at the start of s; the rest of s is left in s. On failure
// reason says why.
inline bool ParseTriple(std::string_view& s, int (&rgb)[3], const char*& reason) {
    for (int& v : rgb) {
        const std::string_view token = NextToken(s);
        if (token.empty()) {
            reason = texts::kValueMissing;
            return false;
        }
        if (!ParseByte(token, v)) {
            reason = texts::kValueNotByte;
            return false;
        }
    }
    return true;
}

}  // namespace veltrin::textlines

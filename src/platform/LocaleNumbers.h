#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>

namespace veltrin::platform {

// Texts typed by the user are read by the user's locale (QLocale()), with
// group separators rejected so "0,5" is never read as 5 in a dot locale.
// NaN and the infinities are not numbers.
std::optional<double> ParseNumber(const QString& text);
inline bool IsNumber(const QString& text) { return ParseNumber(text).has_value(); }

// Rounds to the nearest integer, halves to even, clamped to the 16-bit range.
std::int16_t ToInt16(double value);

// A number written in the user's locale, as the default texts are.
QString NumberText(double value);
// The shortest text in the user's locale that reads back as the same double.
QString ExactNumberText(double value);

// Deep locations' decimal texts (a dot, every digit) as the fields show
// them, with the locale's separator, and back (either separator is taken;
// spaces around the text go).
QString DeepText(const std::string& dotted);
std::string DottedText(const QString& typed);
// The locale's decimal separator when it is one character, else '.'.
char DecimalPoint();

// The hint after "Cx is not a number.": names the locale's own separator.
QString DecimalHint();

}  // namespace veltrin::platform

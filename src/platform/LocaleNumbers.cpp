#include "platform/LocaleNumbers.h"

#include <algorithm>

#include <QLocale>
#include <cmath>

#include "texts/Texts.h"

namespace veltrin::platform {

namespace {

// The invisible direction marks right-to-left locales put into their signs:
// they say how to show a number, never what it is.
bool IsDirectionMark(char32_t c) {
    return c == 0x200E || c == 0x200F || c == 0x061C || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2066 && c <= 0x2069);
}

std::u32string CodePoints(const QString& text) {
    std::u32string out;
    for (const char32_t c : text.toUcs4()) {
        if (!IsDirectionMark(c)) out += c;
    }
    return out;
}

bool StartsWith(const std::u32string& text, std::size_t at, const std::u32string& token) {
    return !token.empty() && text.compare(at, token.size(), token) == 0;
}

// The text with the locale's digits, decimal separator, signs and exponent
// written as the C locale writes them, or empty when it holds a group
// separator or the other locales' decimal dot. Qt writes some of these
// forms (the Arabic exponent, a sign behind a direction mark) but cannot
// read them back, so they are translated here and the C locale reads the
// rest.
QString ToCForm(const QLocale& locale, const QString& text) {
    const std::u32string in = CodePoints(text.trimmed());
    const std::u32string exponent = CodePoints(locale.exponential());
    const std::u32string point = CodePoints(locale.decimalPoint());
    const std::u32string group = CodePoints(locale.groupSeparator());
    const std::u32string minus = CodePoints(locale.negativeSign());
    const std::u32string plus = CodePoints(locale.positiveSign());
    QString out;
    for (std::size_t i = 0; i < in.size();) {
        if (StartsWith(in, i, exponent)) {
            out += QLatin1Char('e');
            i += exponent.size();
        } else if (StartsWith(in, i, point)) {
            out += QLatin1Char('.');
            i += point.size();
        } else if (StartsWith(in, i, group)) {
            return {};
        } else if (StartsWith(in, i, minus)) {
            out += QLatin1Char('-');
            i += minus.size();
        } else if (StartsWith(in, i, plus)) {
            out += QLatin1Char('+');
            i += plus.size();
        } else {
            const char32_t c = in[i++];
            const int digit = QChar::digitValue(c);
            if (digit >= 0) {
                out += QLatin1Char(static_cast<char>('0' + digit));
            } else if (c == U'.' || c == U',') {
                return {};  // not this locale's separator: "0.5" is never read as 5 or 0.5 in a comma locale
            } else {
                out += QString::fromUcs4(&c, 1);
            }
        }
    }
    return out;
}

}  // namespace

std::optional<double> ParseNumber(const QString& text) {
    const QString c = ToCForm(QLocale(), text);
    if (c.isEmpty()) return std::nullopt;
    QLocale reader = QLocale::c();
    reader.setNumberOptions(QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = reader.toDouble(c, &ok);
    if (!ok || !std::isfinite(v)) return std::nullopt;
    return v;
}

std::int16_t ToInt16(double value) {
    if (std::isnan(value)) return 0;
    const double r = std::nearbyint(value);  // to nearest, halves to even
    if (r <= -32768.0) return INT16_MIN;
    if (r >= 32767.0) return INT16_MAX;
    return static_cast<std::int16_t>(r);
}

QString NumberText(double value) {
    // Group separators would make the text one the fields refuse.
    QLocale writer;
    writer.setNumberOptions(writer.numberOptions() | QLocale::OmitGroupSeparator);
    return writer.toString(value, 'g', 15);
}

QString ExactNumberText(double value) {
    QLocale writer;
    writer.setNumberOptions(writer.numberOptions() | QLocale::OmitGroupSeparator);
    return writer.toString(value, 'g', QLocale::FloatingPointShortest);
}

QString DecimalHint() {
    const QString point = QLocale().decimalPoint();
    if (point == QStringLiteral(",")) return QString::fromUtf8(texts::kUseComma);
    if (point == QStringLiteral(".")) return QString::fromUtf8(texts::kUseDot);
    return QString::fromUtf8(texts::kUseSeparatorBefore) + point + QString::fromUtf8(texts::kUseSeparatorAfter);
}

char DecimalPoint() {
    const QString p = QLocale().decimalPoint();
    return p.size() == 1 && p[0].unicode() < 0x80 ? static_cast<char>(p[0].unicode()) : '.';
}

QString DeepText(const std::string& dotted) {
    QString t = QString::fromStdString(dotted);
    const char point = DecimalPoint();
    if (point != '.') t.replace(QLatin1Char('.'), QLatin1Char(point));
    return t;
}

std::string DottedText(const QString& typed) {
    std::string t = typed.trimmed().toStdString();
    const char point = DecimalPoint();
    if (point != '.') std::replace(t.begin(), t.end(), point, '.');
    return t;
}

}  // namespace veltrin::platform

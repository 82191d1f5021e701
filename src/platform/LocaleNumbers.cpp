#include "platform/LocaleNumbers.h"

#include <QLocale>
#include <cmath>

#include "texts/Texts.h"

namespace veltrin::platform {

std::optional<double> ParseNumber(const QString& text) {
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double v = locale.toDouble(text.trimmed(), &ok);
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

QString NumberText(double value) { return QLocale().toString(value, 'g', 15); }

QString DecimalHint() {
    return QString::fromUtf8(QLocale().decimalPoint() == QStringLiteral(",") ? texts::kUseComma : texts::kUseDot);
}

}  // namespace veltrin::platform

// Any text typed into a numeric field, in a dot and a comma locale: the
// test and the conversion must agree and never yield NaN or an infinity.
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/LocaleNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const QLocale locales[] = {QLocale::c(), QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::German, QLocale::Germany)};
    QLocale::setDefault(locales[data[0] % 3]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const auto v = veltrin::platform::ParseNumber(text);
    if (v.has_value() != veltrin::platform::IsNumber(text)) std::abort();
    if (v) {
        if (!std::isfinite(*v)) std::abort();
        const std::int16_t n = veltrin::platform::ToInt16(*v);
        if (*v >= 32767 && n != 32767) std::abort();
        if (*v <= -32768 && n != -32768) std::abort();
    }
    return 0;
}

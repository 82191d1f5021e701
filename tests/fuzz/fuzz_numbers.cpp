// Any text typed into a numeric field, in a dot, a comma and right-to-left
// locales: the test and the conversion must agree, never yield NaN or an
// infinity, and a number read must read back the same from its own text.
#include <QLocale>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "platform/LocaleNumbers.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const QLocale locales[] = {QLocale::c(),
                                      QLocale(QLocale::French, QLocale::France),
                                      QLocale(QLocale::German, QLocale::Germany),
                                      QLocale(QLocale::Hebrew, QLocale::Israel),
                                      QLocale(QLocale::Arabic, QLocale::Egypt),
                                      QLocale(QLocale::Persian, QLocale::Iran),
                                      QLocale(QLocale::Pashto, QLocale::Afghanistan)};
    constexpr std::size_t kLocales = sizeof(locales) / sizeof(locales[0]);
    QLocale::setDefault(locales[data[0] % kLocales]);
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), static_cast<qsizetype>(size - 1));
    const auto v = veltrin::platform::ParseNumber(text);
    if (v.has_value() != veltrin::platform::IsNumber(text)) std::abort();
    if (v) {
        if (!std::isfinite(*v)) std::abort();
        const std::int16_t n = veltrin::platform::ToInt16(*v);
        if (*v >= 32767 && n != 32767) std::abort();
        if (*v <= -32768 && n != -32768) std::abort();
        // The text the program would write for it reads back as the same
        // number to the 15 digits it is written with.
        const auto back = veltrin::platform::ParseNumber(veltrin::platform::NumberText(*v));
        if (!back) std::abort();
        if (*back != 0 ? std::abs(*back - *v) > 1e-13 * std::abs(*v) : *v != 0) std::abort();
    }
    return 0;
}

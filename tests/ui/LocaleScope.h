#pragma once

#include <QLocale>

namespace veltrin::test {

// Sets the locale QLocale() answers (the one the fields are read and written
// in) for a scope, and puts the one before back at its end, also when a
// failed assertion leaves the test early.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(before_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;

private:
    QLocale before_;  // QLocale() at the start of the scope
};

// A locale whose decimal separator is the comma, for the tests of exact texts.
inline QLocale French() { return QLocale(QLocale::French, QLocale::France); }

}  // namespace veltrin::test

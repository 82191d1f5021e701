// Numbers in the fields follow the user's locale, whatever it is: what the
// program writes into a field reads back as the same number, and the hint
// after a refused number names the separator the locale really uses.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>

#include "EnginePicture.h"
#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "platform/LocaleNumbers.h"
#include "ui/main/FracWindow.h"

namespace veltrin {
namespace {

using test::Find;
using test::LocaleScope;

TEST(LocaleNumbers, EveryLocaleReadsBackWhatItWrites) {
    // The default texts, and numbers that bring in group separators,
    // exponents and signs of every kind.
    const double values[] = {-0.74543, 0.11301, 0.0001, 2048, -2, 123456, -1e-5, 1.5e300, -1e-300};
    // Texts the program writes as they are, in every locale.
    const std::pair<const char*, double> fixed[] = {{"2048", 2048}, {"256", 256}, {"64", 64}, {"50", 50}, {"1000", 1000}};
    const auto locales = QLocale::matchingLocales(QLocale::AnyLanguage, QLocale::AnyScript, QLocale::AnyTerritory);
    ASSERT_GT(locales.size(), 100);
    QStringList wrong;
    for (const QLocale& l : locales) {
        LocaleScope scope(l);
        for (const double v : values) {
            const QString text = platform::NumberText(v);
            const auto back = platform::ParseNumber(text);
            if (!back || *back != v) wrong << l.name() + ": '" + text + "'";
        }
        for (const auto& [text, v] : fixed) {
            const auto back = platform::ParseNumber(QString::fromLatin1(text));
            if (!back || *back != v) wrong << l.name() + ": '" + text + "'";
        }
    }
    EXPECT_TRUE(wrong.isEmpty()) << wrong.size() << " texts not read back, among them: "
                                 << wrong.mid(0, 20).join(", ").toStdString();
}

// What the right-to-left locales write, typed back by hand: the direction
// marks are part of their signs, and their digits are their own.
TEST(LocaleNumbers, RightToLeftForms) {
    struct Case { const char* locale; const char* text; bool ok; double value; };
    const Case cases[] = {
        {"he_IL", "\u200E-0.74543", true, -0.74543},
        {"he_IL", "-0.74543", true, -0.74543},
        {"he_IL", "1E\u200E-05", true, 1e-5},
        {"he_IL", "0,5", false, 0},
        {"ar_EG", "\u061C-\u0660\u066B\u0667\u0664\u0665\u0664\u0663", true, -0.74543},
        {"ar_EG", "\u0661\u0627\u0633\u061C-\u0660\u0665", true, 1e-5},
        {"ar_EG", "\u0662\u066C\u0660\u0664\u0668", false, 0},  // with its group separator
        {"ar_EG", "0.5", false, 0},
        {"fa_IR", "\u200E\u2212\u06F0\u066B\u06F5", true, -0.5},
        {"ps_AF", "\u200E-\u200E\u06F2", true, -2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.locale) + " '" + k.text + "'");
        LocaleScope scope{QLocale(QString::fromLatin1(k.locale))};
        const auto v = platform::ParseNumber(QString::fromUtf8(k.text));
        ASSERT_EQ(v.has_value(), k.ok);
        if (v) {
            EXPECT_EQ(*v, k.value);
        }
    }
}

// A number the field refuses gets a hint that names the locale's own
// separator, in both fields that give one.
TEST(LocaleNumbers, HintNamesTheLocaleSeparator) {
    struct Case { const char* locale; const char* typed; const char* hint; };
    const Case cases[] = {
        {"fr_FR", "0.5", "Use coma instead of dot."},
        {"en_US", "0,5", "Use dot instead of coma."},
        {"he_IL", "0,5", "Use dot instead of coma."},
        {"ar_EG", "0.5", "Use \u066B as the decimal separator."},
        {"fa_IR", "0,5", "Use \u066B as the decimal separator."},
    };
    for (const Case& k : cases) {
        for (const char* field : {"CxInput", "CyInput"}) {
            SCOPED_TRACE(std::string(k.locale) + " " + field);
            LocaleScope scope{QLocale(QString::fromLatin1(k.locale))};
            test::MainWindowRig rig;
            auto& [s, f, w] = rig;
            Find<QRadioButton>(w, "OptJulia")->click();
            Find<QComboBox>(w, field)->setEditText(QString::fromUtf8(k.typed));
            w.PrepareRender();
            ASSERT_EQ(f.messages.shown.size(), 1u);
            const QString what = QString::fromLatin1(field == std::string("CxInput") ? "Cx" : "Cy");
            EXPECT_EQ(f.messages.shown[0].first, what + " is not a number.\r" + QString::fromUtf8(k.hint));
            EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
        }
    }
}

// The default cx, cy and step as these locales write them draw the Julia
// picture and make an animation.
TEST(RightToLeftLocales, DefaultsDrawAndAnimate) {
    for (const char* name : {"he_IL", "ar_EG", "ar_SA", "fa_IR", "ur_PK", "ps_AF"}) {
        SCOPED_TRACE(name);
        LocaleScope scope{QLocale(QString::fromLatin1(name))};
        QTemporaryDir dir;
        test::MainWindowRig rig;
        auto& [s, f, w] = rig;
        s.startDir = dir.path().toStdString();
        Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);  // 64*64
        Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("64"));
        Find<QRadioButton>(w, "OptJulia")->click();
        Find<QPushButton>(w, "btnDraw")->click();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_TRUE(f.messages.shown[0].first.startsWith("Render complete.")) << f.messages.shown[0].first.toStdString();
        EXPECT_EQ(s.juliaCx, -0.74543);
        EXPECT_EQ(s.juliaCy, 0.11301);
        EXPECT_EQ(test::PixelsDiffering(w.Render()->Image(),
                                        test::EnginePicture(s, FractalKind::JuliaSet, ColorMode::TrueColors, -0.74543, 0.11301)),
                  0);

        f.messages.shown.clear();
        Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("2"));
        w.CreateAnimation();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_TRUE(f.messages.shown[0].first.startsWith("Animation complete.")) << f.messages.shown[0].first.toStdString();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList({"Julia01.bmp", "Julia02.bmp"}));
        EXPECT_DOUBLE_EQ(s.juliaCx, -0.74543 + 2 * 0.0001);
    }
}

}  // namespace
}  // namespace veltrin

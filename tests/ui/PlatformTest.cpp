/*
 * Tests the pieces that sit between Qt and the engine: number texts in the current default locale,
 * rounding to 16 bits, the modal message box, the packed colour layout and file dialog filters.
 * The number tests change the default locale through a scope object and count on the previous one
 * returning when the scope ends. The message box test needs a running QApplication, because its
 * box is answered from inside the modal event loop.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include "LocaleScope.h"

#include "engine/Coloring.h"
#include "platform/Colors.h"
#include "platform/LocaleNumbers.h"
#include "platform/QtServices.h"

namespace veltrin {
namespace {

TEST(LocaleNumbers, ParseTable) {
    struct Case { QLocale locale; const char* text; bool ok; double value; };
    const QLocale fr = test::French(), c = QLocale::c();
    // French takes the comma and refuses the dot, C the reverse. A comma in C is refused even
    // where it could group thousands, as in 1,000. 1e400 exceeds the range of a double and must
    // fail rather than become infinity.
    const Case cases[] = {
        {fr, "0,5", true, 0.5},     {fr, "-0,74543", true, -0.74543}, {fr, "2048", true, 2048},
        {fr, " 12 ", true, 12},     {fr, "0.5", false, 0},             {fr, "", false, 0},
        {fr, " ", false, 0},        {fr, "nan", false, 0},             {fr, "inf", false, 0},
        {fr, "-inf", false, 0},     {fr, "1e400", false, 0},           {fr, "0x10", false, 0},
        {fr, "1e3", true, 1000},    {fr, "abc", false, 0},
        {c, "0.5", true, 0.5},      {c, "0,5", false, 0},              {c, "1,000", false, 0},
        {c, "-40000", true, -40000},
    };
    for (const auto& k : cases) {
        const test::LocaleScope scope(k.locale);
        const auto v = platform::ParseNumber(QString::fromUtf8(k.text));
        EXPECT_EQ(v.has_value(), k.ok) << k.text;
        // Testing both flags avoids reading an empty optional and keeps a wrongly accepted text
        // from failing twice.
        if (v && k.ok) {
            EXPECT_DOUBLE_EQ(*v, k.value) << k.text;
        }
    }
    // Ten thousand nines are all digits, yet far beyond the largest double, so the text must not
    // count as a number.
    EXPECT_FALSE(platform::IsNumber(QString(10000, QLatin1Char('9'))));
}

TEST(LocaleNumbers, ToInt16RoundsHalvesToEvenAndClamps) {
    struct Case { double in; int out; };
    const Case cases[] = {{0.5, 0}, {1.5, 2}, {2.5, 2}, {-2.5, -2}, {2048.4, 2048},
                          {-32768.4, -32768}, {-40000, -32768}, {40000, 32767}};
    for (const auto& k : cases) EXPECT_EQ(platform::ToInt16(k.in), k.out) << k.in;
}

TEST(LocaleNumbers, DefaultTextsFollowTheLocale) {
    {
        const test::LocaleScope french(test::French());
        EXPECT_EQ(platform::NumberText(-0.74543), "-0,74543");
        EXPECT_EQ(platform::NumberText(0.0001), "0,0001");
        EXPECT_EQ(platform::DecimalHint(), "Use coma instead of dot.");
    }
    EXPECT_EQ(platform::NumberText(0.11301), "0.11301");
    EXPECT_EQ(platform::DecimalHint(), "Use dot instead of coma.");
}

// Drives the real message box: a repeating timer answers it once it exists.
TEST(QtMessageService, RealBoxShowsTitleLinesAndAnswers) {
    platform::QtMessageService service;
    QString seenTitle, seenText;
    int clicks = 0;
    QTimer timer;
    timer.setInterval(10);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Show blocks in its own event loop, where the timer still fires. A tick that finds no box
        // returns and the next one tries again.
        if (!box) return;
        seenTitle = box->windowTitle();
        seenText = box->text();
        // The YesNo box has a Yes button; the Information box lacks one, so the click falls back
        // to Ok.
        QAbstractButton* b = box->button(QMessageBox::Yes) ? box->button(QMessageBox::Yes) : box->button(QMessageBox::Ok);
        ++clicks;
        b->click();
    });
    timer.start();
    EXPECT_EQ(service.Show("Would you like to re-initialize zoom ?", texts::MessageStyle::YesNo), 6);
    EXPECT_EQ(seenTitle, "Veltrin");
    EXPECT_EQ(service.Show("Render complete.\rElapsed time: 3 seconds.", texts::MessageStyle::Information), 1);
    EXPECT_EQ(seenText, "Render complete.\nElapsed time: 3 seconds.");
    EXPECT_EQ(clicks, 2);
}

// The engine packs red in the low byte; Qt's QRgb has blue there.
TEST(Colors, PackedAndQRgbMeetOnQtsOwnChannels) {
    const std::uint32_t packed = PackRGB(10, 20, 30);
    EXPECT_EQ(packed & 0xffu, 10u);
    const QRgb q = platform::ToQRgb(packed);
    EXPECT_EQ(qRed(q), 10);
    EXPECT_EQ(qGreen(q), 20);
    EXPECT_EQ(qBlue(q), 30);
    EXPECT_EQ(qAlpha(q), 255);
    EXPECT_EQ(platform::FromQRgb(qRgb(10, 20, 30)), packed);
}

TEST(QtNameFilters, DescriptionsAsWrittenPatternsSplit) {
    // Bars separate descriptions from patterns, so four parts give two filters. Only the pattern
    // part is split at semicolons; the commas inside the description stay.
    const QStringList f = platform::QtNameFilters("Palette Files (*.dib,*.bmp, *.pal)|*.dib;*.bmp;*.pal|All Files (*.*)|*.*");
    ASSERT_EQ(f.size(), 2);
    EXPECT_EQ(f[0], "Palette Files (*.dib,*.bmp, *.pal) (*.dib *.bmp *.pal)");
    EXPECT_EQ(f[1], "All Files (*.*) (*)");  // every file, dotted or not
}

}  // namespace
}  // namespace veltrin

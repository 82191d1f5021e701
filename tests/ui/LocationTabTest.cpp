// The Location tab: the view shown exactly, Go and Open Location…, on the
// real windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>

#include "EnginePicture.h"
#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "engine/AutoLimit.h"
#include "engine/Location.h"
#include "picture/PictureFile.h"
#include "picture/PictureParams.h"
#include "platform/LocaleNumbers.h"
#include "texts/Texts.h"
#include "ui/main/FracWindow.h"

namespace veltrin {
namespace {

// Decodes as UTF-8, so captions and messages compare equal to what the widgets show even where
// they hold characters beyond ASCII.
QString T(const char* s) { return QString::fromUtf8(s); }

// The framework builds a new fixture for every test, so each starts with its own engine state,
// fake services and window, and no view or message carries over from another.
class LocationTab : public ::testing::Test {
protected:
    // Small, fixed settings that the tests count on: 64 is the limit a plain Draw must come back
    // to, and 128 is the size given to LocationOf.
    void SetUp() override {
        Line("mxIter")->setText(QStringLiteral("64"));
        Child<QComboBox>("Resolution")->setCurrentText(QStringLiteral("128*128"));
    }
    // Can be const and still hand out a widget to change, because w is a reference: the constness
    // of the fixture does not reach the window.
    template <typename W>
    W* Child(const char* name) const {
        return test::Find<W>(w, name);
    }
    QLineEdit* Line(const char* name) const { return Child<QLineEdit>(name); }
    // Fills all four fields and draws nothing. The texts go in as they are, so a test can enter
    // either decimal separator or a number that must be refused.
    void Type(const QString& re, const QString& im, const QString& radius, const QString& limit) {
        Line("CentreRe")->setText(re);
        Line("CentreIm")->setText(im);
        Line("Radius")->setText(radius);
        Line("Iterations")->setText(limit);
    }
    // Presses the real button. The tests read the view right after it, so the draw has to be over
    // when click() returns.
    void Go() { Child<QPushButton>("btnGo")->click(); }
    // The texts of the messages in the order shown, without their style. They pile up over a test,
    // which is why the tests clear f.messages.shown before a step whose messages they check alone.
    QStringList Messages() const {
        QStringList l;
        for (const auto& m : f.messages.shown) l << m.first;
        return l;
    }

    // Declared first because s, f and w below are bound to its members, and members are
    // initialised in the order of declaration.
    test::MainWindowRig rig;
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

TEST_F(LocationTab, ComesAfterTheOtherTabsWithItsNamedControlsUnclipped) {
    auto* tabs = Child<QTabWidget>("ssOnglets");
    ASSERT_EQ(tabs->count(), 5);
    EXPECT_EQ(tabs->tabText(4), T(texts::kTabColouring));
    EXPECT_EQ(tabs->tabText(0), T(texts::kTabFractal));
    EXPECT_EQ(tabs->tabText(3), T(texts::kTabLocation));
    QWidget* page = tabs->widget(3);
    for (const char* name : {"Centre Re", "Centre Im", "Radius", "Iterations"}) {
        bool found = false;
        for (QLineEdit* e : page->findChildren<QLineEdit*>())
            if (e->accessibleName() == T(name)) found = true;
        EXPECT_TRUE(found) << name;
    }
    auto* exact = Child<QCheckBox>("chkExact");
    EXPECT_EQ(exact->text(), T(texts::kChkExact));
    EXPECT_EQ(Child<QPushButton>("btnGo")->text(), T(texts::kBtnGo));
    EXPECT_EQ(Child<QPushButton>("btnOpenLocation")->text(), T(texts::kBtnOpenLocation));
    std::vector<QWidget*> controls;
    for (QWidget* c : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) controls.push_back(c);
    for (QWidget* c : controls) {
        EXPECT_TRUE(page->rect().contains(c->geometry())) << c->objectName().toStdString();
        if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_GE(b->width(), b->sizeHint().width()) << "caption clipped: " << b->text().toStdString();
        }
        for (QWidget* o : controls) {
            if (o != c) {
                EXPECT_FALSE(c->geometry().intersects(o->geometry())) << c->objectName().toStdString();
            }
        }
    }
    exact->setChecked(true);
    EXPECT_TRUE(w.ExactDeep());
}

TEST_F(LocationTab, TheFieldsShowTheViewDrawnExactly) {
    test::LocaleScope comma(test::French());
    w.Draw();
    // The start-up view at 128 x 128: centre (-0.5, 0), radius 1.
    EXPECT_EQ(Line("CentreRe")->text(), QStringLiteral("-0,5"));
    EXPECT_EQ(Line("CentreIm")->text(), QStringLiteral("0"));
    EXPECT_EQ(Line("Radius")->text(), QStringLiteral("1"));
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("64"));
    EXPECT_EQ(Child<QLabel>("lblZoomDepth")->text(), QStringLiteral("Zoom 2.0e0"));
    w.RenderMouseDown(1, 0, 0);
    w.RenderMouseUp(1, 0, 0);
    // A view of doubles: each number the shortest decimal of the double
    // nearest it, which reads back to that double.
    const Location l = LocationOf(w.CurrentView(), 128, 128);
    for (const auto& [field, exact] : {std::pair{"CentreRe", l.re}, std::pair{"CentreIm", l.im}, std::pair{"Radius", l.radius}}) {
        const std::string shown = platform::DottedText(Line(field)->text());
        EXPECT_EQ(NearestDouble(shown), NearestDouble(exact)) << field;
        EXPECT_LE(shown.size(), 24u) << field << " " << shown;
    }
}

// Numbers typed, pasted or opened are shown as they were written; numbers
// computed by zooms keep the digits that matter, and the fields as shown are
// the view: Go draws it again.
TEST_F(LocationTab, TheFieldsShowTypedNumbersAsTypedAndComputedOnesShort) {
    test::LocaleScope comma(test::French());
    w.Draw();
    Type(QStringLiteral("-0,75"), QStringLiteral("0,1"), QStringLiteral("0,300"), QStringLiteral("64"));
    Go();
    EXPECT_EQ(Line("CentreIm")->text(), QStringLiteral("0,1"));
    EXPECT_EQ(Line("Radius")->text(), QStringLiteral("0,300"));
    const QString deepRe = QStringLiteral("-1,7400623825793399052208441670658000");
    Type(deepRe, QStringLiteral("0,0281150907418098"), QStringLiteral("1,5e-60"), QStringLiteral("64"));
    Go();
    EXPECT_EQ(Line("CentreRe")->text(), deepRe);
    EXPECT_EQ(Line("Radius")->text(), QStringLiteral("1,5e-60"));

    Child<QRadioButton>("Zoom8")->setChecked(true);
    for (int i = 0; i < 8; ++i) {  // each x8 would add three digits to an exact radius
        w.RenderMouseDown(1, 37, 90);
        w.RenderMouseUp(1, 37, 90);
    }
    const View zoomed = w.CurrentView();
    ASSERT_TRUE(zoomed.location);
    const std::string radius = platform::DottedText(Line("Radius")->text());
    EXPECT_EQ(radius, zoomed.location->radius);
    const std::string mantissa = radius.substr(0, radius.find('e'));
    EXPECT_LE(mantissa.size(), 18u) << radius;  // 17 digits and the point
    // The centre reaches 2^-64 of a pixel and no further.
    const Spacing sp = SpacingOf(zoomed.location->radius, 128);
    const double places = std::ceil(64 * std::log10(2.0) - std::log10(sp.mantissa) - sp.exponent * std::log10(2.0));
    for (const std::string& c : {zoomed.location->re, zoomed.location->im}) {
        const std::size_t point = c.find('.');
        ASSERT_NE(point, std::string::npos) << c;
        EXPECT_LE(static_cast<double>(c.size() - point - 1), places) << c;
    }
    EXPECT_LT(Child<QLabel>("lblZoomDepth")->text().size(), 16);
    Go();
    EXPECT_TRUE(w.CurrentView().SameAs(zoomed));
}

// Zoom Out and the wheel stop at the radius of 10 that Go accepts: the step
// that would pass it lands on it, and none goes further.
TEST_F(LocationTab, ZoomOutAndTheWheelStopAtTheWidestRadius) {
    auto wheelOut = [this](float x, float y) {
        ui::RenderWindow* r = w.Render();
        const QPointF at(x, y);
        QWheelEvent e(at, r->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(r, &e);
    };
    auto zoomOut = [this](float, float) { Child<QAction>("viewZoomOut")->trigger(); };
    for (const auto& out : {std::function<void(float, float)>(zoomOut), std::function<void(float, float)>(wheelOut)}) {
        Type(QStringLiteral("-0.5"), QStringLiteral("0.25"), QStringLiteral("8"), QStringLiteral("64"));
        Go();
        out(20, 30);
        EXPECT_EQ(Line("Radius")->text(), QStringLiteral("10"));
        const View widest = w.CurrentView();
        EXPECT_TRUE(WithinWidest(widest.yMin, widest.yMax));
        out(20, 30);
        EXPECT_TRUE(w.CurrentView().SameAs(widest));
        f.messages.shown.clear();
        Go();  // the fields as shown are a view Go draws
        for (const QString& m : Messages()) EXPECT_TRUE(m.startsWith(T(texts::kRenderComplete))) << m.toStdString();
    }
}

// Go before any Draw: the view, and a picture of it, hold the constant the
// fields show, not the engine state's start-up zero.
TEST_F(LocationTab, GoFirstKeepsTheConstantTheWindowShows) {
    Type(QStringLiteral("-0.75"), QStringLiteral("0.1"), QStringLiteral("1e-30"), QStringLiteral("64"));
    Go();
    EXPECT_EQ(w.CurrentView().cx, kDefaultCx);
    EXPECT_EQ(w.CurrentView().cy, kDefaultCy);
}

// Save Location… writes the view drawn; Copy Location puts the same text on
// the clipboard, and that text pasted into Centre Re fills all four fields.
TEST_F(LocationTab, SaveAndCopyLocationWriteTheViewAndAPastedOneFillsTheFields) {
    Type(QStringLiteral("-1.740062382579339905220844167065"), QStringLiteral("0.0281150907418098"),
         QStringLiteral("1.234567890123456789e-30"), QStringLiteral("300"));
    Go();
    Child<QRadioButton>("Zoom4")->setChecked(true);
    w.RenderMouseDown(1, 40, 70);
    w.RenderMouseUp(1, 40, 70);
    const View saved = w.CurrentView();
    ASSERT_TRUE(saved.location);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("view.kfr"));
    f.dialogs.answers.push_back(file);
    f.messages.shown.clear();
    Child<QPushButton>("btnSaveLocation")->click();
    EXPECT_TRUE(Messages().isEmpty());
    EXPECT_EQ(f.dialogs.seen.back().mode, platform::DialogMode::Save);
    std::ifstream in(file.toStdString(), std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_EQ(text.rfind("Re: " + saved.location->re + "\r\nIm: " + saved.location->im + "\r\nZoom: ", 0), 0u) << text;
    Child<QPushButton>("btnCopyLocation")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), text);

    // Opened again, it is the view saved.
    w.RenderMouseDown(1, 10, 10);
    w.RenderMouseUp(1, 10, 10);
    f.dialogs.answers.push_back(file);
    Child<QPushButton>("btnOpenLocation")->click();
    Go();
    EXPECT_EQ(w.CurrentView().location->re, saved.location->re);
    EXPECT_EQ(SpacingOf(w.CurrentView().location->radius, 128).mantissa, SpacingOf(saved.location->radius, 128).mantissa);

    // Pasted into Centre Re.
    Type({}, {}, {}, {});
    Line("CentreRe")->setFocus();
    Line("CentreRe")->paste();
    EXPECT_EQ(platform::DottedText(Line("CentreRe")->text()), saved.location->re);
    EXPECT_EQ(platform::DottedText(Line("CentreIm")->text()), saved.location->im);
    EXPECT_FALSE(Line("Radius")->text().isEmpty());
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("300"));

    // A Julia view is refused with a message, and nothing is written.
    Child<QRadioButton>("OptJulia")->setChecked(true);
    f.dialogs.answers.push_back(dir.filePath(QStringLiteral("julia.kfr")));
    f.messages.shown.clear();
    Child<QPushButton>("btnSaveLocation")->click();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_EQ(Messages()[0], T(texts::kLocationJulia));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("julia.kfr"))));
}

// Auto: Go finds the limit from previews, a zoom from the picture zoomed
// from; the field shows the limit used and the floor typed is kept apart.
TEST_F(LocationTab, AutoIterationsFollowThePictureFromTheFloorTyped) {
    Child<QCheckBox>("chkAutoLimit")->setChecked(true);
    Type(QStringLiteral("-0.7436438870371587"), QStringLiteral("0.1318259042053"), QStringLiteral("2e-5"),
         QStringLiteral("16"));
    Go();
    const View first = w.CurrentView();
    View asTyped = first;
    asTyped.location = Location{"-0.7436438870371587", "0.1318259042053", "2e-5", 1, {}, {}};
    const auto previewed = AutoLimitByPreview(asTyped, 128, 128, 16, false, nullptr);
    ASSERT_TRUE(previewed);
    EXPECT_EQ(first.limit, previewed->limit);
    EXPECT_GT(first.limit, 16);
    EXPECT_EQ(Line("Iterations")->text(), QString::number(first.limit));

    w.RenderMouseDown(1, 30, 90);
    w.RenderMouseUp(1, 30, 90);  // x2
    const View zoomed = w.CurrentView();
    // The rule over the picture zoomed from: its rows and columns from 1.
    const auto all = CountView(first, 128, 128, first.limit, false, nullptr);
    std::vector<std::int32_t> shown;
    for (int row = 1; row < 128; ++row) shown.insert(shown.end(), all->begin() + row * 128 + 1, all->begin() + row * 128 + 128);
    EXPECT_EQ(zoomed.limit, LimitFromCounts(shown, first.limit, 16));
    EXPECT_EQ(Line("Iterations")->text(), QString::number(zoomed.limit));
    // Go with the field as shown: the floor is still 16, not the limit shown.
    Go();
    View again = zoomed;
    again.location = Location{platform::DottedText(Line("CentreRe")->text()),
                              platform::DottedText(Line("CentreIm")->text()),
                              platform::DottedText(Line("Radius")->text()), 1, {}, {}};
    EXPECT_EQ(w.CurrentView().limit, AutoLimitByPreview(again, 128, 128, 16, false, nullptr)->limit);
    // A floor typed anew is taken; off, the limit stays as it is.
    Line("Iterations")->setText(QStringLiteral("50000"));
    Go();
    EXPECT_GE(w.CurrentView().limit, 50000);
    Child<QCheckBox>("chkAutoLimit")->setChecked(false);
    const std::int32_t fixed = w.CurrentView().limit;
    w.RenderMouseDown(1, 64, 64);
    w.RenderMouseUp(1, 64, 64);
    EXPECT_EQ(w.CurrentView().limit, fixed);
}

TEST_F(LocationTab, GoDrawsTheTypedLocationWithTheFractalTabsSettings) {
    test::LocaleScope comma(test::French());
    w.Draw();  // after a Draw the view is not the start-up one: Go asks nothing all the same
    w.RenderMouseDown(1, 10, 10);
    w.RenderMouseUp(1, 10, 10);
    f.messages.shown.clear();
    // Far more digits than a double can hold, so the text comes through whole only if it never
    // passes through one.
    const QString re = QStringLiteral("-1,99996619445037030418434688506350579675531241540724851511761922944801584");
    // The real part and the radius use the comma, the imaginary part the dot: under the French
    // locale both must be accepted.
    Type(re, QStringLiteral("-3.0013824367909383240724973039775924987346831190773335e-34"), QStringLiteral("1,5E-60"),
         QStringLiteral("100000"));
    Go();
    for (const QString& m : Messages()) EXPECT_TRUE(m.startsWith(T(texts::kRenderComplete))) << m.toStdString();
    const View v = w.CurrentView();
    ASSERT_TRUE(v.location);
    EXPECT_EQ(v.location->re, platform::DottedText(re));
    EXPECT_EQ(v.location->im, "-3.0013824367909383240724973039775924987346831190773335e-34");
    // Only the separator changes: 1,5E-60 becomes 1.5E-60 and the capital E stays.
    EXPECT_EQ(v.location->radius, "1.5E-60");
    EXPECT_EQ(v.location->aspect, 1);
    EXPECT_EQ(v.limit, 100000);
    EXPECT_EQ(v.kind, FractalKind::MandelbrotSet);
    // Its zooms keep the limit; Draw takes Max Iterations' again.
    w.RenderMouseDown(1, 64, 64);
    w.RenderMouseUp(1, 64, 64);
    EXPECT_EQ(w.CurrentView().limit, 100000);
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("100000"));
    // Max Iterations still holds the 64 from SetUp, as Go took its limit from the tab's own field.
    Child<QPushButton>("btnDraw")->click();
    EXPECT_EQ(w.CurrentView().limit, 64);
}

TEST_F(LocationTab, AJuliaSetTakesItsConstantAsTypedAndBadFieldsChangeNothing) {
    w.Draw();
    Child<QRadioButton>("OptJulia")->setChecked(true);
    // As a double this would round to -0.74543; the check on cre below shows that the typed text
    // is what counts.
    Child<QComboBox>("CxInput")->setEditText(QStringLiteral("-0.7454300000000000000000000000000000001"));
    Type(QStringLiteral("0.1"), QStringLiteral("0.2"), QStringLiteral("1e-40"), QStringLiteral("5000"));
    Go();
    ASSERT_TRUE(w.CurrentView().location);
    EXPECT_EQ(w.CurrentView().location->cre, "-0.7454300000000000000000000000000000001");
    EXPECT_EQ(w.CurrentView().kind, FractalKind::JuliaSet);
    // A copy of the last good view, against which every refusal below is compared.
    const View before = w.CurrentView();
    struct Case {
        const char* re;
        const char* radius;
        const char* limit;
        QString message;
    };
    // One bad field in each row, so the label in front of the message tells which check refused
    // it. The radius 1e-10001 is too deep, while 1e999999999 is refused for its exponent. The last
    // limit, 2147483648, is 2^31, one more than a signed 32-bit integer holds.
    const Case cases[] = {
        {"4.5", "1", "10", T(texts::kLblCentreRe) + ": " + T(texts::kLocCentreRange)},
        {"0x1", "1", "10", T(texts::kLblCentreRe) + ": " + T(texts::kLocNotNumber)},
        {"0", "0", "10", T(texts::kLblRadius) + ": " + T(texts::kLocRadiusRange)},
        {"0", "11", "10", T(texts::kLblRadius) + ": " + T(texts::kLocRadiusRange)},
        {"0", "1e-10001", "10", T(texts::kLblRadius) + ": " + T(texts::kLocRadiusTooDeep)},
        {"0", "1e999999999", "10", T(texts::kLblRadius) + ": " + T(texts::kLocExponent)},
        {"0", "1", "0", T(texts::kLblIterations) + ": " + T(texts::kLocLimitRange)},
        {"0", "1", "2147483648", T(texts::kLblIterations) + ": " + T(texts::kLocLimitRange)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        f.messages.shown.clear();
        Type(T(c.re), QStringLiteral("0"), T(c.radius), T(c.limit));
        Go();
        // Compares the whole list: one refusal gives exactly one message.
        ASSERT_EQ(Messages(), QStringList{c.message});
        EXPECT_TRUE(w.CurrentView().SameAs(before));
    }
    // A text longer than a million characters is refused whole, not cut.
    f.messages.shown.clear();
    // With the leading "0." the text is two characters over kMaxLocationText.
    Type(QStringLiteral("0.") + QString(kMaxLocationText, QLatin1Char('1')), QStringLiteral("0"), QStringLiteral("1"),
         QStringLiteral("10"));
    // A QLineEdit cuts its text at 32767 characters unless its maximum is raised, so the size
    // shows that the refusal comes from Go and not from a shortened field.
    EXPECT_EQ(Line("CentreRe")->text().size(), static_cast<int>(kMaxLocationText) + 2);
    Go();
    EXPECT_EQ(Messages(), QStringList{T(texts::kLblCentreRe) + ": " + T(texts::kLocTooLong)});
    // 256 Colors with no palette: render preparation's message.
    f.messages.shown.clear();
    // Four good values, so that nothing but the palette can stop this Go.
    Type(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1e-20"), QStringLiteral("10"));
    Child<QRadioButton>("Col256")->setChecked(true);
    Go();
    EXPECT_EQ(Messages(), QStringList{T(texts::kChoosePalette)});
    EXPECT_TRUE(w.CurrentView().SameAs(before));
}

// A view that doubles resolve, at a limit beyond the engine state's 16 bits,
// is drawn at that limit in 32-bit counts (the literal loop widened), not as
// the picture at 32767; its zooms and Back to it keep the limit.
TEST_F(LocationTab, AViewOfDoublesDrawsAtALimitBeyond16Bits) {
    Child<QRadioButton>("Col16Ban")->setChecked(true);
    w.Draw();
    // Just right of the cusp at 0.25 the counts run into the thousands, and
    // banded colours are 15 n / L: the limit shows on most pixels.
    Type(QStringLiteral("0.25005"), QStringLiteral("0"), QStringLiteral("0.00005"), QStringLiteral("40000"));
    Go();
    // Draws the reference picture from the engine state as it is at the call, so after a zoom the
    // same lambda describes the zoomed view. The limit is put in afterwards because the state's
    // own stops at 32767.
    const auto expected = [this](std::int32_t limit) {
        ReferenceView v{View::Of(s, FractalKind::MandelbrotSet), s.resWidth, s.resHeight};
        v.limit = limit;
        return test::ToQImage(ReferencePicture(v, Palettes::Of(s), ColorMode::Colors16Banded));
    };
    // No location means that the view is held in doubles, the case this test is about.
    ASSERT_FALSE(w.CurrentView().location);
    EXPECT_EQ(w.CurrentView().limit, 40000);
    EXPECT_EQ(s.maxIter, 32767);
    // A copy with pixels of its own, which the zoom and Back below cannot change.
    const QImage drawn = w.Render()->Image().copy();
    EXPECT_EQ(test::PixelsDiffering(drawn, expected(40000)), 0);
    // Guards the test itself. A point with 20000 counts gets 15 * 20000 / 40000 = 7.5 at the typed
    // limit but about 9.2 at 32767; were the pictures equal, the check above would prove nothing.
    ASSERT_GT(test::PixelsDiffering(drawn, expected(32767)), 0) << "the limit must show";
    w.RenderMouseDown(1, 64, 64);
    w.RenderMouseUp(1, 64, 64);
    EXPECT_EQ(w.CurrentView().limit, 40000);
    EXPECT_EQ(test::PixelsDiffering(w.Render()->Image(), expected(40000)), 0);
    Child<QAction>("viewBack")->trigger();
    // Lets whatever Back has queued run before the view and picture are read.
    QApplication::processEvents();
    EXPECT_EQ(w.CurrentView().limit, 40000);
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("40000"));
    EXPECT_EQ(test::PixelsDiffering(w.Render()->Image(), drawn), 0);
}

TEST_F(LocationTab, OpenLocationFillsTheFieldsAndGoDrawsIt) {
    // Starts from Julia, so the Mandelbrot button can only be checked afterwards if opening the
    // file switched to it.
    Child<QRadioButton>("OptJulia")->setChecked(true);
    // The fake dialog takes its answer from this list, so it must be there before the click.
    f.dialogs.answers.push_back(QStringLiteral(VELTRIN_TEST_DATA "/locations/l433.kfr"));
    Child<QPushButton>("btnOpenLocation")->click();
    EXPECT_TRUE(Child<QRadioButton>("OptMandel")->isChecked());
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("100000000"));
    EXPECT_EQ(Child<QLabel>("lblZoomDepth")->text(), QStringLiteral("Zoom 1.4e433"));
    EXPECT_TRUE(Line("CentreRe")->text().startsWith(QStringLiteral("-1.99996619445037030418434688506350579675531")));
    EXPECT_TRUE(Messages().isEmpty());
    // Refused files say why, with the file's name, and change nothing.
    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.kfr"));
    // The stream is a temporary: it is closed at the end of this statement, and the file is
    // complete before it is opened below. It has every line but Zoom, which the message must name.
    std::ofstream(bad.toStdString()) << "Re: 0\nIm: 0\nIterations: 10\n";
    f.dialogs.answers.push_back(bad);
    Child<QPushButton>("btnOpenLocation")->click();
    ASSERT_EQ(Messages().size(), 1);
    EXPECT_TRUE(Messages()[0].startsWith(T(texts::kCannotOpenLocation))) << Messages()[0].toStdString();
    EXPECT_TRUE(Messages()[0].endsWith(T(texts::kKfrMissing) + QStringLiteral("Zoom:")));
    // Still the limit of the first file, not the 10 of the refused one.
    EXPECT_EQ(Line("Iterations")->text(), QStringLiteral("100000000"));
    // Go draws it.
    f.messages.shown.clear();
    Go();
    ASSERT_TRUE(w.CurrentView().location);
    EXPECT_EQ(w.CurrentView().limit, 100000000);
    EXPECT_EQ(w.CurrentView().location->radius, platform::DottedText(Line("Radius")->text()));
}

TEST_F(LocationTab, ADeepPictureOpensAgainToTheDigit) {
    w.Draw();
    Child<QRadioButton>("OptJulia")->setChecked(true);
    Child<QComboBox>("CxInput")->setEditText(QStringLiteral("-0.74543000000000000000000000000000007"));
    Type(QStringLiteral("0.1000000000000000000000000000000000000000000000000003"), QStringLiteral("-0.25"),
         QStringLiteral("3.7E-45"), QStringLiteral("300"));
    Go();
    const View drawn = w.CurrentView();
    ASSERT_TRUE(drawn.location);
    // Written as an export writes it, at another size, then opened.
    picture::PictureParams p;
    // Assigns only the View part of the parameters; the size is set separately below.
    static_cast<View&>(p) = drawn;
    p.width = 16;
    p.height = 12;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("deep.png"));
    ASSERT_TRUE(picture::ExportPicture(p, path.toStdString(), picture::PictureFormat::Png).Ok());
    // Overwrites the kind and all four fields, so that what is found after opening can only come
    // from the file.
    Child<QRadioButton>("OptMandel")->setChecked(true);
    Type(QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("10"));
    f.dialogs.answers.push_back(path);
    f.messages.shown.clear();
    Child<QAction>("openPicture")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(Messages().size(), 1) << Messages().join(QStringLiteral(" / ")).toStdString();
    const View opened = w.CurrentView();
    ASSERT_TRUE(opened.location);
    // Compares the whole Location, not only the parts shown in fields.
    EXPECT_EQ(*opened.location, *drawn.location);
    EXPECT_EQ(opened.limit, 300);
    EXPECT_EQ(opened.kind, FractalKind::JuliaSet);
    EXPECT_EQ(Child<QComboBox>("CxInput")->currentText(), QStringLiteral("-0.74543000000000000000000000000000007"));
    EXPECT_EQ(Line("CentreRe")->text(), QStringLiteral("0.1000000000000000000000000000000000000000000000000003"));
    // The capital E is back too: the text returns as it was typed, not as a number formatted anew.
    EXPECT_EQ(Line("Radius")->text(), QStringLiteral("3.7E-45"));
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// A deep view in distance mode draws in the window what an export of the same
// view and settings writes (but for row 0 and column 0, which the window
// leaves black).
TEST_F(LocationTab, DistanceShadingOfADeepViewIsTheExportsPicture) {
    Child<QRadioButton>("ColSmooth")->setChecked(true);
    Child<QCheckBox>("chkDistance")->setChecked(true);
    Child<QCheckBox>("chkAutoDepth")->setChecked(false);
    Line("Depth")->setText(QStringLiteral("12"));
    Type(QStringLiteral("-1.99996619445037030418434688506350579675531241540724851511761922944801584"),
         QStringLiteral("0.00000000000000000000000000000000030013824367909383240724973039775924987346831"),
         QStringLiteral("1e-60"), QStringLiteral("20000"));
    Go();
    const View v = w.CurrentView();
    ASSERT_TRUE(v.location);
    picture::PictureParams p;
    static_cast<View&>(p) = v;
    p.mode = ColorMode::SmoothColors;
    p.distance = true;
    p.autoDepth = false;
    p.depth = 12;
    p.width = s.resWidth;
    p.height = s.resHeight;
    picture::RenderOptions o;
    picture::ResolveDeep(p, o);
    ASSERT_TRUE(o.deep);
    QTemporaryDir dir;
    const std::string file = dir.filePath(QStringLiteral("d.png")).toStdString();
    ASSERT_TRUE(picture::ExportPicture(p, file, picture::PictureFormat::Png, o).Ok());
    const QImage want(QString::fromStdString(file));
    const QImage got = w.Render()->Image();
    int differing = 0, colours = 0;
    QRgb first = got.pixel(1, 1);
    for (int y = 1; y < p.height; ++y)
        for (int x = 1; x < p.width; ++x) {
            differing += (got.pixel(x, y) & 0xffffff) != (want.pixel(x, y) & 0xffffff);
            colours += got.pixel(x, y) != first;
        }
    EXPECT_EQ(differing, 0);
    EXPECT_GT(colours, p.width * p.height / 4) << "a picture, not one colour";
}

}  // namespace
}  // namespace veltrin

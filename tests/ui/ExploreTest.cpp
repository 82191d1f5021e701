// History of views, zoom out and the wheel, a Julia set from a point, Smooth
// Colors, deep views and the keys, on the real windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <memory>
#include <optional>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "EnginePicture.h"
#include "engine/AutoStyle.h"
#include "engine/Distance.h"
#include "engine/Kernels.h"
#include "engine/Location.h"
#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "platform/LocaleNumbers.h"
#include "texts/Texts.h"
#include "ui/main/FracWindow.h"
#include "ui/main/ProgressPanel.h"
#include "ui/main/ViewHistory.h"

namespace veltrin {
namespace {

using test::Find;

QString T(const char* s) { return QString::fromUtf8(s); }

TEST(ViewHistory, WalksBackAndForwardAndDropsWhatIsAheadOfANewView) {
    ui::ViewHistory h;
    EXPECT_FALSE(h.CanGoBack());
    EXPECT_FALSE(h.Back());
    auto view = [](double x) {
        ui::ViewRecord v;
        v.kind = FractalKind::MandelbrotSet;
        v.xMin = x, v.xMax = x + 1, v.yMin = 0, v.yMax = 1, v.cx = 0, v.cy = 0;
        return v;
    };
    h.Record(view(1));
    h.Record(view(1));  // the same view again is not a new entry
    h.Record(view(2));
    h.Record(view(3));
    EXPECT_EQ(h.Size(), 3u);
    EXPECT_EQ(h.Back()->xMin, 2);
    EXPECT_EQ(h.Back()->xMin, 1);
    EXPECT_FALSE(h.Back());
    EXPECT_EQ(h.Forward()->xMin, 2);
    h.Record(view(2));  // drawing the view gone back to keeps what is ahead
    EXPECT_TRUE(h.CanGoForward());
    h.Record(view(9));
    EXPECT_FALSE(h.CanGoForward());
    EXPECT_EQ(h.Size(), 3u);
    EXPECT_EQ(h.Back()->xMin, 2);
    // The kind and the constant make a view as much as the bounds.
    ui::ViewRecord julia = view(2);
    julia.kind = FractalKind::JuliaSet;
    EXPECT_FALSE(julia.SameAs(view(2)));
    julia.kind = FractalKind::MandelbrotSet;
    julia.cy = 0.5;
    EXPECT_FALSE(julia.SameAs(view(2)));
    ui::ViewRecord nan = view(std::nan(""));
    EXPECT_TRUE(nan.SameAs(nan));
    // A Mandelbrot view carries no constant: the same picture is one view.
    EngineState s{};
    ResetMandelbrotView(s);
    const ui::ViewRecord before = ui::ViewRecord::Of(s, FractalKind::MandelbrotSet);
    s.juliaCx = 0.3;
    EXPECT_TRUE(ui::ViewRecord::Of(s, FractalKind::MandelbrotSet).SameAs(before));
    EXPECT_FALSE(ui::ViewRecord::Of(s, FractalKind::JuliaSet).SameAs(before));
    before.ApplyTo(s);
    EXPECT_EQ(s.juliaCx, 0.3);
}

TEST(ViewHistory, PrecisionLimitIsWhereNeighbouringPixelsMeet) {
    EngineState s{};
    s.resWidth = 256;
    s.resHeight = 256;
    ResetMandelbrotView(s);
    EXPECT_FALSE(ui::BeyondPrecision(s));
    s.xMin = 0.3;
    s.xMax = 0.3 + 256 * 0x1p-55;  // about half an ulp of 0.3 per pixel
    EXPECT_TRUE(ui::BeyondPrecision(s));
    s.xMax = 0.3 + 256 * 0x1p-53;  // two ulps per pixel
    EXPECT_FALSE(ui::BeyondPrecision(s));
    s.yMax = s.yMin;  // rows count as much as columns
    EXPECT_TRUE(ui::BeyondPrecision(s));
    s.resHeight = 2;  // one row: no neighbours
    EXPECT_FALSE(ui::BeyondPrecision(s));
}

class Explore : public ::testing::Test {
protected:
    void SetUp() override {
        Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("64"));
        Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("128*128"));
    }
    QImage Surface() const { return w.Render()->Image().copy(); }
    void Draw() {
        w.Draw();
        ASSERT_TRUE(s.renderStopped);
        f.messages.shown.clear();
    }
    void Zoom(float x, float y) {
        w.RenderMouseDown(1, x, y);
        w.RenderMouseUp(1, x, y);
        f.messages.shown.clear();
    }
    void Mouse(QEvent::Type type, float x, float y, Qt::KeyboardModifiers mods) {
        ui::RenderWindow* r = w.Render();
        const QPointF at(x, y);
        QMouseEvent e(type, at, r->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, mods);
        QApplication::sendEvent(r, &e);
    }
    void CtrlClick(float x, float y) {
        Mouse(QEvent::MouseButtonPress, x, y, Qt::ControlModifier);
        Mouse(QEvent::MouseButtonRelease, x, y, Qt::ControlModifier);
    }
    void Wheel(int delta, float x, float y) {
        ui::RenderWindow* r = w.Render();
        const QPointF at(x, y);
        QWheelEvent e(at, r->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
        QApplication::sendEvent(r, &e);
    }
    std::array<double, 4> View() const { return {s.xMin, s.xMax, s.yMin, s.yMax}; }
    // What the scalar kernels draw for the view in the state, under kind.
    QImage Expected(FractalKind kind, ColorMode mode = ColorMode::TrueColors, const SmoothStyle& density = kDefaultDensity) const {
        return test::EnginePicture(s, kind, mode, s.juliaCx, s.juliaCy, density);
    }
    int Shown(const char* text) const {
        int n = 0;
        for (const auto& m : f.messages.shown) n += m.first == T(text);
        return n;
    }

    test::MainWindowRig rig;
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

TEST_F(Explore, ViewMenuComesAfterTheExistingItems) {
    const QList<QAction*> bar = w.menuBar()->actions();
    // The three existing items, the Picture menu, then View.
    ASSERT_EQ(bar.size(), 5);
    EXPECT_EQ(bar[0]->objectName(), QStringLiteral("fileExit"));
    EXPECT_EQ(bar[1]->objectName(), QStringLiteral("savPic"));
    EXPECT_EQ(bar[2]->objectName(), QStringLiteral("menuPalView"));
    ASSERT_NE(bar[4]->menu(), nullptr);
    EXPECT_EQ(bar[4]->text(), T(texts::kMenuView));
    const struct {
        const char* name;
        const char* caption;
        QKeySequence keys;
    } items[] = {
        {"viewBack", texts::kViewBack, QKeySequence(Qt::ALT | Qt::Key_Left)},
        {"viewForward", texts::kViewForward, QKeySequence(Qt::ALT | Qt::Key_Right)},
        {"viewZoomOut", texts::kViewZoomOut, QKeySequence(Qt::CTRL | Qt::Key_Minus)},
        {"viewJuliaHere", texts::kViewJuliaHere, QKeySequence()},
    };
    for (const auto& i : items) {
        QAction* a = Find<QAction>(w, i.name);
        EXPECT_TRUE(bar[4]->menu()->actions().contains(a)) << i.name;
        EXPECT_EQ(a->text(), T(i.caption));
        EXPECT_EQ(a->shortcut(), i.keys) << i.name;
        EXPECT_FALSE(a->isEnabled()) << i.name << ": nothing drawn yet";
        EXPECT_TRUE(w.Render()->actions().contains(a)) << i.name << " works over the picture too";
    }
}

TEST_F(Explore, BackAndForwardRedrawEachViewOfThreeZooms) {
    Draw();
    std::vector<std::array<double, 4>> views{View()};
    std::vector<QImage> pictures{Surface()};
    for (auto [x, y] : {std::pair{40.f, 70.f}, std::pair{90.f, 30.f}, std::pair{64.f, 100.f}}) {
        Zoom(x, y);
        views.push_back(View());
        pictures.push_back(Surface());
    }
    EXPECT_TRUE(Find<QAction>(w, "viewBack")->isEnabled());
    EXPECT_FALSE(Find<QAction>(w, "viewForward")->isEnabled());
    for (int i = 2; i >= 0; --i) {
        Find<QAction>(w, "viewBack")->trigger();
        EXPECT_EQ(View(), views[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(test::PixelsDiffering(Surface(), pictures[static_cast<std::size_t>(i)]), 0) << i;
    }
    EXPECT_FALSE(Find<QAction>(w, "viewBack")->isEnabled());
    for (int i = 1; i <= 3; ++i) {
        Find<QAction>(w, "viewForward")->trigger();
        EXPECT_EQ(View(), views[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(test::PixelsDiffering(Surface(), pictures[static_cast<std::size_t>(i)]), 0) << i;
    }
    EXPECT_FALSE(Find<QAction>(w, "viewForward")->isEnabled());
    EXPECT_FALSE(s.zoomReset);  // as after a zoom: Draw asks before resetting

    // A zoom after going back drops the views ahead.
    Find<QAction>(w, "viewBack")->trigger();
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_TRUE(Find<QAction>(w, "viewForward")->isEnabled());
    Zoom(20, 20);
    EXPECT_FALSE(Find<QAction>(w, "viewForward")->isEnabled());
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(View(), views[1]);
}

// An entry is drawn again with its own limit, whatever was drawn since, in
// the colouring chosen now; the Max Iterations field is left as typed.
TEST_F(Explore, BackDrawsEachViewAtItsOwnLimit) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
    Draw();
    const QImage start = Surface();
    Zoom(40, 64);  // the edge of the main cardioid, where 300 and 1000 passes differ
    const QImage zoomed = Surface();
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("1000"));
    f.messages.answers.push_back(texts::kResultNo);  // keep the zoom
    Draw();
    ASSERT_GT(test::PixelsDiffering(Surface(), zoomed), 0) << "the limits must show";
    const QImage zoomed1000 = Surface();

    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(s.maxIter, 300);
    EXPECT_EQ(test::PixelsDiffering(Surface(), zoomed), 0);
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(test::PixelsDiffering(Surface(), start), 0);
    EXPECT_EQ(Find<QLineEdit>(w, "mxIter")->text(), QStringLiteral("1000"));
    Find<QAction>(w, "viewForward")->trigger();
    Find<QAction>(w, "viewForward")->trigger();
    EXPECT_EQ(s.maxIter, 1000);
    EXPECT_EQ(test::PixelsDiffering(Surface(), zoomed1000), 0);

    // Another colouring chosen since: the counts of the entry, in it.
    Find<QRadioButton>(w, "ColBW")->setChecked(true);
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(s.maxIter, 300);
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet, ColorMode::BlackNWhite)), 0);
}

TEST_F(Explore, NothingMovesWhileARenderRuns) {
    Draw();
    Zoom(40, 40);
    const auto zoomed = View();
    std::vector<bool> enabled;
    const int start = f.pump.pumps;
    f.pump.onPump = [&](int pump) {
        if (pump != start + 5) return;
        for (const char* a : {"viewBack", "viewForward", "viewZoomOut", "viewJuliaHere"}) {
            enabled.push_back(Find<QAction>(w, a)->isEnabled());
            Find<QAction>(w, a)->trigger();  // a stale trigger does nothing either
        }
        Wheel(120, 10, 10);
        CtrlClick(10, 10);
    };
    s.zoomReset = false;
    f.messages.answers = {texts::kResultNo};
    w.Draw();
    EXPECT_EQ(enabled, std::vector<bool>(4, false));
    EXPECT_EQ(View(), zoomed);
    EXPECT_TRUE(Find<QRadioButton>(w, "OptMandel")->isChecked());
}

TEST_F(Explore, ZoomOutUndoesAZoomAboutTheCentre) {
    Find<QRadioButton>(w, "Zoom4")->setChecked(true);
    Draw();
    const auto before = View();
    Zoom(64, 64);
    Find<QAction>(w, "viewZoomOut")->trigger();
    EXPECT_EQ(View(), before);  // exact arithmetic: to the last bit
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet)), 0);

    // Views whose arithmetic rounds come back within one unit in the last
    // place of the axis (of its larger bound). A x8 zoom maps several views
    // to one, so Zoom Out can only find one of them: within four units.
    const std::array<double, 4> odd[] = {
        {0.1, 0.3, -0.2, 0.1}, {-0.7530, -0.7370, 0.0960, 0.1080}, {-1.0e-5, 3.0e-5, 1.0 / 3, 0.5}};
    for (const auto& [factor, units] : {std::pair{"Zoom2", 1}, std::pair{"Zoom4", 1}, std::pair{"Zoom8", 4}}) {
        Find<QRadioButton>(w, factor)->setChecked(true);
        for (const auto& v : odd) {
            s.xMin = v[0], s.xMax = v[1], s.yMin = v[2], s.yMax = v[3];
            Zoom(64, 64);
            Find<QAction>(w, "viewZoomOut")->trigger();
            for (int i = 0; i < 4; ++i) {
                const double scale = std::max(std::fabs(v[i / 2 * 2]), std::fabs(v[i / 2 * 2 + 1]));
                const double ulp = std::nextafter(scale, INFINITY) - scale;
                EXPECT_LE(std::fabs(View()[static_cast<std::size_t>(i)] - v[static_cast<std::size_t>(i)]), units * ulp)
                    << factor << " view " << v[0] << " bound " << i;
            }
        }
    }
    // Each is a view of the history.
    const auto last = View();
    Find<QAction>(w, "viewBack")->trigger();
    Find<QAction>(w, "viewForward")->trigger();
    EXPECT_EQ(View(), last);
}

TEST_F(Explore, WheelZoomsAboutThePointer) {
    Draw();  // 128 x 128 over -1.5 .. 0.5, -1 .. 1
    // The point the pixel under the pointer shows, as the picture maps it.
    auto shown = [this](int x, int y) {
        return std::array<double, 2>{s.xMin + x * (s.xMax - s.xMin) / 127, s.yMin + y * (s.yMax - s.yMin) / 127};
    };
    const std::array<double, 4> start = View();
    const auto point = shown(32, 96);
    Wheel(120, 32, 96);  // away from the user: in, by x2; the pixel's point stays under the pointer
    EXPECT_DOUBLE_EQ(s.xMax - s.xMin, 1.0);
    EXPECT_DOUBLE_EQ(s.yMax - s.yMin, 1.0);
    EXPECT_DOUBLE_EQ(shown(32, 96)[0], point[0]);
    EXPECT_DOUBLE_EQ(shown(32, 96)[1], point[1]);
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet)), 0);
    Wheel(-120, 32, 96);  // towards the user: out again
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(View()[static_cast<std::size_t>(i)], start[static_cast<std::size_t>(i)]) << i;
    const std::array<double, 4> out = View();
    // A fine wheel acts once its turns add up to a notch.
    Wheel(60, 64, 64);
    EXPECT_EQ(View(), out);
    const auto centre = shown(64, 64);
    Wheel(60, 64, 64);
    EXPECT_DOUBLE_EQ(s.xMax - s.xMin, 1.0);
    EXPECT_DOUBLE_EQ(shown(64, 64)[0], centre[0]);
    EXPECT_DOUBLE_EQ(shown(64, 64)[1], centre[1]);
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(View(), out);
}

TEST_F(Explore, CtrlClickDrawsTheJuliaSetOfThePoint) {
    std::optional<test::LocaleScope> french(std::in_place, test::French());  // fields in the user's locale
    Draw();
    Zoom(50, 70);  // an inexact view, so the point has many digits
    // The point the pixel under the pointer was drawn at.
    const double px = s.xMin + 37 * (s.xMax - s.xMin) / 127, py = s.yMin + 81 * (s.yMax - s.yMin) / 127;
    CtrlClick(37, 81);
    french.reset();

    EXPECT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_EQ(s.juliaCx, px);
    EXPECT_EQ(s.juliaCy, py);
    {
        const test::LocaleScope again(test::French());
        EXPECT_TRUE(Find<QComboBox>(w, "CxInput")->currentText().contains(QLatin1Char(',')));
        EXPECT_EQ(platform::ParseNumber(Find<QComboBox>(w, "CxInput")->currentText()), px);
        EXPECT_EQ(platform::ParseNumber(Find<QComboBox>(w, "CyInput")->currentText()), py);
    }
    EngineState julia = s;
    ResetJuliaView(julia);
    EXPECT_EQ(View(), (std::array<double, 4>{julia.xMin, julia.xMax, julia.yMin, julia.yMax}));
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::JuliaSet)), 0);
    EXPECT_TRUE(Find<QLineEdit>(w, "mxIter")->text() == QStringLiteral("64"));

    // Draw keeps the Julia set just picked without asking about the zoom.
    w.Draw();
    EXPECT_EQ(Shown(texts::kResetZoom), 0);
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::JuliaSet)), 0);
    f.messages.shown.clear();

    // On a Julia picture Ctrl+click is what any click is: a zoom.
    const auto before = View();
    CtrlClick(64, 64);
    EXPECT_NE(View(), before);
    EXPECT_FALSE(Find<QAction>(w, "viewJuliaHere")->isEnabled());

    // Back to the Mandelbrot set: its option, and its picture.
    Find<QAction>(w, "viewBack")->trigger();
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_TRUE(Find<QRadioButton>(w, "OptMandel")->isChecked());
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet)), 0);
    Find<QAction>(w, "viewForward")->trigger();
    EXPECT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_EQ(s.juliaCx, px);
}

// The constant is the point the clicked pixel shows, as every picture maps
// it: column 200 of 256 on -1.5 .. 0.5 is -1.5 + 200 * 2 / 255.
TEST_F(Explore, CtrlClickTakesThePointOfThePixel) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("2048"));
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("256*256"));
    Draw();
    CtrlClick(200, 60);
    EXPECT_NEAR(s.juliaCx, 0.0686274509803921, 1e-15);
    EXPECT_NEAR(s.juliaCy, -0.5294117647058824, 1e-15);
    EXPECT_EQ(s.juliaCx, -1.5 + 200 * 2.0 / 255);
    EXPECT_EQ(s.juliaCy, -1.0 + 60 * 2.0 / 255);
}

// The release of a Ctrl+click may never reach the picture: the render of the
// Julia set ends with a message box, which takes the mouse while it is up. The
// next click zooms all the same.
TEST_F(Explore, AClickAfterAPickWhoseReleaseWasLostZooms) {
    Draw();
    Mouse(QEvent::MouseButtonPress, 37, 81, Qt::ControlModifier);
    ASSERT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    const auto picked = View();
    Mouse(QEvent::MouseButtonPress, 64, 40, Qt::NoModifier);
    Mouse(QEvent::MouseButtonRelease, 64, 40, Qt::NoModifier);
    EXPECT_NE(View(), picked);
}

TEST_F(Explore, JuliaSetHereTakesTheCentre) {
    Draw();
    Zoom(32, 32);  // view -1.5 .. -0.5, -1 .. 0
    ASSERT_TRUE(Find<QAction>(w, "viewJuliaHere")->isEnabled());
    Find<QAction>(w, "viewJuliaHere")->trigger();
    EXPECT_EQ(s.juliaCx, -1.0);
    EXPECT_EQ(s.juliaCy, -0.5);
    EXPECT_EQ(Find<QComboBox>(w, "CxInput")->currentText(), QStringLiteral("-1"));
    EXPECT_EQ(Find<QComboBox>(w, "CyInput")->currentText(), QStringLiteral("-0.5"));
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::JuliaSet)), 0);
}

TEST_F(Explore, APointOutsideTheConstantsRangeIsRefused) {
    Draw();
    Find<QRadioButton>(w, "Zoom8")->setChecked(true);
    Find<QAction>(w, "viewZoomOut")->trigger();  // -4.5 .. 11.5: most points lie beyond 2
    f.messages.shown.clear();
    const auto view = View();
    CtrlClick(120, 64);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, T(texts::kCxRange));
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
    EXPECT_EQ(View(), view);
    EXPECT_TRUE(Find<QRadioButton>(w, "OptMandel")->isChecked());
}

// Past the precision of doubles the view goes on deep, exactly: no message,
// every zoom and step through the history keeps its location to the digit.
TEST_F(Explore, ZoomsPastDoublePrecisionGoOnDeepAndStepBackExactly) {
    Find<QRadioButton>(w, "Zoom8")->setChecked(true);
    Draw();
    s.xMin = 0.3, s.xMax = 0.3 + 128 * 0x1p-49;  // eight ulps a pixel: doubles resolve it
    s.yMin = 0.1, s.yMax = 0.1 + 128 * 0x1p-49;
    Zoom(64, 64);  // one ulp a pixel: still doubles
    const auto shallow = w.CurrentView();
    EXPECT_FALSE(shallow.Deep());
    w.RenderMouseDown(1, 64, 64);
    w.RenderMouseUp(1, 64, 64);  // an eighth of an ulp: deep
    auto onlyCompletions = [this] {
        for (const auto& m : f.messages.shown) EXPECT_TRUE(m.first.startsWith(T(texts::kRenderComplete))) << m.first.toStdString();
    };
    onlyCompletions();
    const auto first = w.CurrentView();
    ASSERT_TRUE(first.Deep());
    // Where the double view it came from would have put its centre.
    const Location exact = LocationOf(shallow, 128, 128);
    const Location at = ZoomedAt(exact, 128, 128, 64, 64, 128, 128, 8);
    EXPECT_EQ(first.location->radius, at.radius);
    Zoom(10, 100);
    const auto second = w.CurrentView();
    ASSERT_TRUE(second.Deep());
    EXPECT_EQ(*second.location, ZoomedAt(*first.location, 128, 128, 10, 100, 128, 128, 8));
    // Back and Forward give the views back to the digit; Zoom Out the one
    // before the zoom it undoes.
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(w.CurrentView().location, first.location);
    Find<QAction>(w, "viewForward")->trigger();
    EXPECT_EQ(w.CurrentView().location, second.location);
    Find<QAction>(w, "viewZoomOut")->trigger();
    EXPECT_EQ(w.CurrentView().location, first.location);
    // The wheel keeps the pixel under the pointer, and out again is the same view.
    Wheel(120, 30, 40);
    ASSERT_TRUE(w.CurrentView().Deep());
    EXPECT_NE(w.CurrentView().location, first.location);
    Wheel(-120, 30, 40);
    EXPECT_EQ(w.CurrentView().location->radius, first.location->radius);
    // Zoom Out with nothing to undo widens about the centre, back to doubles.
    for (int i = 0; i < 8 && w.CurrentView().Deep(); ++i) Find<QAction>(w, "viewZoomOut")->trigger();
    EXPECT_FALSE(w.CurrentView().Deep());
    onlyCompletions();
}

TEST_F(Explore, TheDeepestViewSaysSoAndZoomsNoFurther) {
    Draw();
    veltrin::View v = w.CurrentView();
    v.location = Location{"-0.75", "0.1", "1.5e-10000", 1, {}, {}};
    w.SelectView(v);
    w.DrawView();
    f.messages.shown.clear();
    w.RenderMouseDown(1, 64, 64);
    w.RenderMouseUp(1, 64, 64);
    EXPECT_EQ(Shown(texts::kDeepestView), 1);
    EXPECT_EQ(w.CurrentView().location->radius, "1.5e-10000");
}

// A deep view shows its stage in the progress panel while its reference is
// prepared, and the time left once that has run two seconds; a view the
// engine does not draw says why and leaves the window free.
TEST_F(Explore, DeepViewsShowTheirStageAndSayWhyOneCannotBeDrawn) {
    Draw();
    f.clock.step = 0.5;  // every reading of the clock half a second later
    veltrin::View v = w.CurrentView();
    // Inside the cardioid: a reference that runs until it is stopped.
    v.location = Location{"-0.1", "0.1", "1e-300", 1, {}, {}};
    v.limit = 2000000000;
    w.SelectView(v);
    auto* panel = Find<ui::ProgressPanel>(w, "drawProgress");
    QStringList captions;
    f.pump.onPump = [&](int) {
        captions << panel->Caption();
        if (captions.last().endsWith(QStringLiteral(" left"))) s.renderStopped = true;
    };
    w.DrawView();
    ASSERT_FALSE(captions.isEmpty());
    EXPECT_EQ(captions.first(), T(texts::kStageReference) + QStringLiteral(" 0%"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Orbit \\d+%, [0-9hmins ]+ left$")).match(captions.last()).hasMatch())
        << captions.last().toStdString();
    EXPECT_TRUE(f.messages.shown.empty());
    // The longest caption of a day's work fits the panel.
    EXPECT_LE(panel->fontMetrics().horizontalAdvance(QStringLiteral("Table 99%, 23 h 59 min left")),
              panel->width() - 4);

    f.pump.onPump = nullptr;
    v.location->radius = "1e-20000";
    v.limit = 100;
    w.SelectView(v);
    w.DrawView();
    EXPECT_TRUE(s.renderStopped);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0], std::make_pair(T(texts::kDrawRefused), texts::MessageStyle::Critical));
    Draw();  // nothing is left running
}

TEST_F(Explore, SmoothColorsBelowTrueColors) {
    auto* smooth = Find<QRadioButton>(w, "ColSmooth");
    auto* trueColors = Find<QRadioButton>(w, "ColTrueOpt");
    EXPECT_EQ(smooth->text(), T(texts::kColSmooth));
    EXPECT_EQ(smooth->parentWidget(), Find<QGroupBox>(w, "frnCol"));
    EXPECT_EQ(smooth->x(), trueColors->x());
    EXPECT_GT(smooth->y(), trueColors->geometry().bottom());
    EXPECT_TRUE(smooth->parentWidget()->rect().contains(smooth->geometry()));
    for (const char* other : {"ColBW", "Col16Ban", "Col16Fol", "Col256", "ColTrueOpt", "ChoosePal"}) {
        EXPECT_FALSE(smooth->geometry().intersects(Find<QWidget>(w, other)->geometry())) << other;
    }
    EXPECT_GE(smooth->width(), smooth->sizeHint().width()) << "caption not clipped";

    Find<QRadioButton>(w, "Col256")->setChecked(true);
    smooth->setChecked(true);
    EXPECT_FALSE(trueColors->isChecked());
    EXPECT_FALSE(Find<QPushButton>(w, "ChoosePal")->isEnabled());
    EXPECT_EQ(Find<QLineEdit>(w, "mxIter")->text(), T(texts::kMaxIterCap));
    EXPECT_EQ(w.SelectedMode(), ColorMode::SmoothColors);
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
    Draw();
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet, ColorMode::SmoothColors)), 0);
    trueColors->setChecked(true);
    EXPECT_EQ(w.SelectedMode(), ColorMode::TrueColors);
}

// Smooth Colors' density: a field of its own right of the option, enabled
// with it, read by Draw, refused with a message when it is no whole number
// from 1 to 4096 (the picture then keeps the density last accepted).
TEST_F(Explore, SmoothColorsDensity) {
    auto* smooth = Find<QRadioButton>(w, "ColSmooth");
    QLineEdit* density = Find<QLineEdit>(w, "Density");
    EXPECT_EQ(density->accessibleName(), T(texts::kAccDensity));
    EXPECT_EQ(density->text(), QStringLiteral("16"));
    EXPECT_EQ(density->parentWidget(), Find<QGroupBox>(w, "frnCol"));
    QWidget* label = Find<QWidget>(w, "lblDensity");
    for (QWidget* mine : {static_cast<QWidget*>(density), label}) {
        EXPECT_TRUE(mine->parentWidget()->rect().contains(mine->geometry())) << mine->objectName().toStdString();
        EXPECT_GE(mine->x(), smooth->geometry().right()) << "right of the option";
        for (const char* other : {"ColBW", "Col16Ban", "Col16Fol", "Col256", "ColTrueOpt", "ColSmooth", "ChoosePal"}) {
            EXPECT_FALSE(mine->geometry().intersects(Find<QWidget>(w, other)->geometry())) << other;
        }
    }
    EXPECT_FALSE(density->geometry().intersects(label->geometry()));
    EXPECT_GE(label->width(), label->sizeHint().width()) << "caption not clipped";
    EXPECT_FALSE(density->isEnabled());
    smooth->setChecked(true);
    EXPECT_TRUE(density->isEnabled());

    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
    density->setText(QStringLiteral("3"));
    Draw();
    const QImage three = Surface();
    EXPECT_EQ(test::PixelsDiffering(three, Expected(FractalKind::MandelbrotSet, ColorMode::SmoothColors, 3)), 0);
    EXPECT_GT(test::PixelsDiffering(three, Expected(FractalKind::MandelbrotSet, ColorMode::SmoothColors, 16)),
              128 * 128 / 2);
    EXPECT_EQ(w.SmoothDensity(), 3);

    for (const char* bad : {"0", "4097", "0.0002", "1,000", "x", "", "-4"}) {
        density->setText(QString::fromUtf8(bad));
        w.Draw();
        ASSERT_EQ(Shown(texts::kBadDensity), 1) << bad;
        EXPECT_EQ(f.messages.shown.front().second, texts::MessageStyle::Critical);
        EXPECT_EQ(w.SmoothDensity(), 3) << bad;
        f.messages.shown.clear();
    }
    density->setText(QStringLiteral("4096"));
    Draw();
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet, ColorMode::SmoothColors, 4096)),
              0);

    // Only Smooth Colors reads it.
    density->setText(QStringLiteral("x"));
    Find<QRadioButton>(w, "ColTrueOpt")->setChecked(true);
    EXPECT_FALSE(density->isEnabled());
    w.Draw();
    EXPECT_EQ(Shown(texts::kBadDensity), 0);
    EXPECT_EQ(f.messages.shown.size(), 1u) << "the render's completion only";
}

TEST_F(Explore, StoppedRendersAndAnimationsAreRecorded) {
    Draw();
    const int start = f.pump.pumps;
    f.pump.onPump = [&](int pump) {
        if (pump == start + 3) w.Stop();
    };
    Zoom(30, 30);
    f.pump.onPump = nullptr;
    const auto stopped = View();
    QTemporaryDir dir;
    s.startDir = dir.path().toStdString();
    Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("3"));
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("64*64"));
    w.CreateAnimation();
    // One entry for the frame set: its last frame, with the constant it was drawn with.
    const double lastCx = -0.74543 + texts::kDefaultStep * 2;
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("128*128"));
    // Refused after an animation, as the drag zoom is, until Stop.
    EXPECT_FALSE(Find<QAction>(w, "viewBack")->isEnabled());
    Find<QPushButton>(w, "btnStop")->click();
    Find<QAction>(w, "viewBack")->trigger();
    EXPECT_EQ(View(), stopped);
    Find<QAction>(w, "viewForward")->trigger();
    EXPECT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_DOUBLE_EQ(s.juliaCx, lastCx);
    EXPECT_FALSE(Find<QAction>(w, "viewForward")->isEnabled());
}

// After an animation the drag zoom is ignored until the next render ends or
// Stop (the rule of the engine state's renderStopped): the View menu, the
// wheel and Ctrl+click are refused exactly then too.
TEST_F(Explore, RefusedExactlyWhenTheDragZoomIs) {
    Draw();
    QTemporaryDir dir;
    s.startDir = dir.path().toStdString();
    Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("2"));
    w.CreateAnimation();
    ASSERT_FALSE(s.renderStopped);
    f.messages.shown.clear();
    const auto view = View();
    const int pumps = f.pump.pumps;
    Zoom(30, 30);
    EXPECT_EQ(View(), view) << "the drag zoom";
    for (const char* name : {"viewBack", "viewZoomOut"}) {
        EXPECT_FALSE(Find<QAction>(w, name)->isEnabled()) << name;
        Find<QAction>(w, name)->trigger();
    }
    Wheel(120, 64, 64);
    CtrlClick(64, 64);
    EXPECT_EQ(View(), view);
    EXPECT_EQ(f.pump.pumps, pumps) << "nothing drawn";

    Find<QPushButton>(w, "btnStop")->click();
    EXPECT_TRUE(Find<QAction>(w, "viewZoomOut")->isEnabled());
    Wheel(120, 64, 64);
    EXPECT_NE(View(), view);
    Zoom(30, 30);
    EXPECT_TRUE(s.renderStopped);
}

// A render left by an exception (out of memory, say) still ends for the View
// menu: after the next render it works again.
TEST_F(Explore, RenderLeftByAnExceptionStillEnds) {
    Draw();
    f.pump.onPump = [](int pump) {
        if (pump % 100 == 3) throw std::runtime_error("no memory");
    };
    EXPECT_THROW(w.Draw(), std::runtime_error);
    f.pump.onPump = nullptr;
    Draw();
    ASSERT_TRUE(Find<QAction>(w, "viewZoomOut")->isEnabled());
    const auto drawn = View();
    Find<QAction>(w, "viewZoomOut")->trigger();
    EXPECT_NE(View(), drawn);
    EXPECT_TRUE(Find<QAction>(w, "viewBack")->isEnabled());
}

TEST_F(Explore, KeysPeopleExpect) {
    const struct {
        const char* name;
        QKeySequence keys;
    } keys[] = {
        {"keyStop", QKeySequence(Qt::Key_Escape)},
        {"keyDraw", QKeySequence(Qt::Key_F5)},
        {"keySave", QKeySequence(Qt::CTRL | Qt::Key_S)},
        {"keyExit", QKeySequence(Qt::CTRL | Qt::Key_Q)},
    };
    for (const auto& k : keys) {
        EXPECT_EQ(Find<QAction>(w, k.name)->shortcut(), k.keys) << k.name;
        EXPECT_TRUE(w.Render()->actions().contains(Find<QAction>(w, k.name))) << k.name;
    }
    // The mnemonics stay as they were.
    EXPECT_EQ(Find<QAction>(w, "fileExit")->text(), T(texts::kFileExit));
    EXPECT_EQ(Find<QAction>(w, "savPic")->text(), T(texts::kSavPic));

    Find<QAction>(w, "keyDraw")->trigger();  // F5: Draw
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet)), 0);
    f.messages.shown.clear();
    const int start = f.pump.pumps;
    f.pump.onPump = [&](int pump) {
        if (pump == start + 4) Find<QAction>(w, "keyStop")->trigger();  // Esc: Stop
    };
    w.Draw();
    EXPECT_TRUE(s.renderStopped);
    EXPECT_EQ(Shown(texts::kRenderComplete), 0);
    EXPECT_LT(s.pixRow, 10);
    f.pump.onPump = nullptr;
    f.dialogs.answers = {std::nullopt};
    Find<QAction>(w, "keySave")->trigger();  // Ctrl+S: Save Picture's dialog
    EXPECT_EQ(f.dialogs.seen.size(), 1u);
    w.show();
    Find<QAction>(w, "keyExit")->trigger();  // Ctrl+Q: Exit
    EXPECT_FALSE(w.isVisible());
}

}  // namespace
}  // namespace veltrin

namespace veltrin {
namespace {

// The Colouring tab: Auto recolours the finished picture once from what the
// render kept and writes the density chosen into the field; Distance draws
// the shading; a bad depth or shade is refused before anything is drawn.
TEST_F(Explore, ColouringTabAutoDensityAndDistance) {
    Find<QRadioButton>(w, "ColSmooth")->setChecked(true);
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
    Find<QComboBox>(w, "Transfer")->setCurrentIndex(1);  // Log
    Find<QCheckBox>(w, "chkAutoDensity")->setChecked(true);
    Draw();
    // The density by the rule, from the scalar orbits of the drawn pixels.
    const int wd = s.resWidth, ht = s.resHeight;
    std::vector<double> t0(static_cast<std::size_t>(wd) * ht, std::numeric_limits<double>::quiet_NaN());
    std::vector<double> de(t0.size(), std::numeric_limits<double>::quiet_NaN());
    const double spacing = (s.yMax - s.yMin) / (ht - 1);
    for (int y = 1; y < ht; ++y) {
        for (int x = 1; x < wd; ++x) {
            double m = 0, d[2];
            const std::int32_t n = MandelbrotDerivative32(s.xMin + x * (s.xMax - s.xMin) / (wd - 1),
                                                          s.yMin + y * (s.yMax - s.yMin) / (ht - 1), s.maxIter, m, d);
            if (n >= s.maxIter) continue;
            t0[static_cast<std::size_t>(y) * wd + x] = TransferValue(Transfer::Log, SmoothValue(n, m));
            de[static_cast<std::size_t>(y) * wd + x] = DistanceEstimate(m, d[0], d[1], spacing);
        }
    }
    Log2Histogram steps;
    for (int y = 1; y < ht; ++y) {
        const double* row = t0.data() + static_cast<std::size_t>(y) * wd + 1;
        AddAdjacentSteps(steps, row, y > 1 ? row - wd : nullptr, wd - 1);
    }
    const double d = AutoDensity(steps);
    EXPECT_EQ(w.SmoothDensity(), d);
    EXPECT_EQ(Find<QLineEdit>(w, "Density")->text(), platform::ExactNumberText(d));
    EXPECT_TRUE(Find<QCheckBox>(w, "chkAutoDensity")->isChecked());
    EXPECT_EQ(test::PixelsDiffering(Surface(), Expected(FractalKind::MandelbrotSet, ColorMode::SmoothColors,
                                                        SmoothStyle(d, Transfer::Log))),
              0);

    // Distance at a depth and shade typed, with the density Auto wrote.
    Find<QCheckBox>(w, "chkAutoDensity")->setChecked(false);
    Find<QCheckBox>(w, "chkDistance")->setChecked(true);
    Find<QCheckBox>(w, "chkAutoDepth")->setChecked(false);
    Find<QLineEdit>(w, "Depth")->setText(QStringLiteral("6"));
    Find<QLineEdit>(w, "Shade")->setText(QStringLiteral("0.25"));
    Draw();
    SmoothStyle style(d, Transfer::Log);
    style.distance = true;
    style.depth = 6;
    style.shade = 0.25;
    RampPalette ramp{};
    BuildRampPalette(ramp);
    const QImage shaded = Surface();
    int differing = 0;
    for (int y = 1; y < ht; ++y)
        for (int x = 1; x < wd; ++x) {
            const std::size_t i = static_cast<std::size_t>(y) * wd + x;
            differing += test::Packed(shaded.pixel(x, y)) != DistanceColor(ramp, t0[i], de[i], style);
        }
    EXPECT_EQ(differing, 0);

    for (const auto& [field, text, why] : {std::tuple{"Depth", "0", texts::kBadDepth},
                                           std::tuple{"Depth", "65", texts::kBadDepth},
                                           std::tuple{"Shade", "1.5", texts::kBadShade},
                                           std::tuple{"Shade", "x", texts::kBadShade}}) {
        Find<QLineEdit>(w, "Depth")->setText(QStringLiteral("6"));
        Find<QLineEdit>(w, "Shade")->setText(QStringLiteral("0.25"));
        Find<QLineEdit>(w, field)->setText(QString::fromUtf8(text));
        f.messages.shown.clear();
        w.Draw();
        EXPECT_EQ(Shown(why), 1) << field << ' ' << text;
        EXPECT_EQ(Shown(texts::kRenderComplete), 0) << "nothing drawn";
    }
}

}  // namespace
}  // namespace veltrin

/*
 * Drives the main window as a user would, finding controls by object name, clicking them and
 * checking the widgets, the shared engine state and the messages the fake services recorded. A
 * render runs inside the click that starts it, so a test that must act mid-render hooks the fake
 * event pump, which the drawing loop calls as it works. That hook is how the tests stop, close,
 * nest or destroy things while the loop is still on the stack. The rest covers start-up values,
 * option side effects, accessibility and keyboard focus order.
 */
#include <gtest/gtest.h>

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <cstdlib>

#include "engine/Coloring.h"
#include "Fakes.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"
#include "engine/Kernels.h"
#include "ui/main/ProgressPanel.h"

namespace veltrin {
namespace {

TEST(FracWindow, StartUpState) {
    test::MainWindowRig rig;
    // The names bind to the rig's own members, so the checks on s below see the same engine state
    // that the window changes.
    auto& [s, f, w] = rig;

    EXPECT_EQ(w.windowTitle(), "Veltrin");
    // Index 2 is the About page, so the Fractal controls start on a hidden page. Reading them
    // works regardless, but the focus test has to switch pages first.
    EXPECT_EQ(test::Find<QTabWidget>(w, "ssOnglets")->currentIndex(), 2);
    EXPECT_EQ(test::Find<QTabWidget>(w, "ssOnglets")->tabText(0), "Fractal");
    EXPECT_EQ(test::Find<QTabWidget>(w, "ssOnglets")->tabText(1), "Animation");
    EXPECT_EQ(test::Find<QTabWidget>(w, "ssOnglets")->tabText(2), "About");
    EXPECT_TRUE(test::Find<QRadioButton>(w, "OptMandel")->isChecked());
    EXPECT_TRUE(test::Find<QRadioButton>(w, "ColTrueOpt")->isChecked());
    EXPECT_TRUE(test::Find<QRadioButton>(w, "Zoom2")->isChecked());
    EXPECT_EQ(test::Find<QComboBox>(w, "Resolution")->currentText(), "256*256");
    EXPECT_EQ(test::Find<QComboBox>(w, "Resolution")->count(), 8);
    // These follow from the options checked above: cx and cy open with OptJulia, and the palette
    // button with Col256, as the option test shows.
    EXPECT_FALSE(test::Find<QComboBox>(w, "CxInput")->isEnabled());
    EXPECT_FALSE(test::Find<QComboBox>(w, "CyInput")->isEnabled());
    EXPECT_FALSE(test::Find<QPushButton>(w, "ChoosePal")->isEnabled());
    EXPECT_EQ(test::Find<QLineEdit>(w, "mxIter")->text(), "2048");
    EXPECT_EQ(test::Find<QComboBox>(w, "CxInput")->currentText(), "-0.74543");  // the C locale writes a dot
    EXPECT_EQ(test::Find<QComboBox>(w, "CyInput")->currentText(), "0.11301");
    EXPECT_EQ(test::Find<QLineEdit>(w, "nbFrames")->text(), "50");
    EXPECT_EQ(test::Find<QLineEdit>(w, "inputStep")->text(), "0.0001");
    EXPECT_EQ(test::Find<QLineEdit>(w, "inputOut")->text(), "Julia");
    EXPECT_EQ(test::Find<QLineEdit>(w, "animSpeed")->text(), "1000");
    EXPECT_FALSE(test::Find<QGroupBox>(w, "frmMisc")->isEnabled());
    EXPECT_FALSE(test::Find<QCheckBox>(w, "chkLoop")->isEnabled());
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "drawProgress")->Caption(), "0%");
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Caption(), "0%");
    EXPECT_EQ(test::Find<QAction>(w, "fileExit")->text(), "&Exit");
    EXPECT_EQ(test::Find<QAction>(w, "savPic")->text(), "&Save Picture");
    EXPECT_EQ(test::Find<QAction>(w, "menuPalView")->text(), "&Palettes Viewer");
    EXPECT_EQ(w.SharedFileDialog().title, "Palette Files");
    EXPECT_TRUE(w.SharedFileDialog().fileName.isEmpty());

    EXPECT_TRUE(s.zoomReset);
    EXPECT_FALSE(s.renderStopped);
    EXPECT_EQ(QString::fromStdString(s.startDir), QDir::currentPath());
    // An index above 255 shows that the true colour palette is longer than a 256-entry one.
    EXPECT_EQ(s.truePalette[300], (PalEntry{255, 44, 0}));

    // Every named control carries its name and an accessible name.
    for (const char* name : {"OptMandel", "OptJulia", "Resolution", "ColBW", "Col16Ban", "Col16Fol", "Col256",
                             "ColTrueOpt", "ChoosePal", "Zoom2", "Zoom4", "Zoom8", "CxInput", "CyInput", "mxIter",
                             "btnDraw", "btnStop", "nbFrames", "inputStep", "inputOut", "chkLoop", "animSpeed",
                             "btnAnimationGo", "drawProgress", "progressAnim", "noticeTxt"}) {
        auto* widget = test::Find<QWidget>(w, name);
        // A fatal check, because the next line dereferences the pointer. It ends the whole test,
        // so names later in the list go unchecked after a miss.
        ASSERT_NE(widget, nullptr) << name;
        EXPECT_FALSE(widget->accessibleName().isEmpty()) << name;
    }
    EXPECT_EQ(test::Find<QComboBox>(w, "CxInput")->accessibleName(), "cx:");
    EXPECT_EQ(test::Find<QPushButton>(w, "btnDraw")->accessibleName(), "Draw");
}

TEST(FracWindow, OptionHandlers) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;

    struct Case { QRadioButton* option; const char* limit; bool choosePal; };
    // The order matters. The window starts on ColTrueOpt, and clicking a radio button that is
    // already checked changes nothing, so that row comes last, when 2048 has to be restored from
    // 64. Col256 is entered twice, the second time from ColBW, to show that the limit also goes
    // back up from 64 to 256 and the palette button is enabled again.
    const Case cases[] = {
        {test::Find<QRadioButton>(w, "Col256"), "256", true},     {test::Find<QRadioButton>(w, "ColBW"), "64", false},       {test::Find<QRadioButton>(w, "Col256"), "256", true},
        {test::Find<QRadioButton>(w, "Col16Ban"), "64", false},   {test::Find<QRadioButton>(w, "Col16Fol"), "64", false},    {test::Find<QRadioButton>(w, "ColTrueOpt"), "2048", false},
    };
    for (const auto& k : cases) {
        k.option->click();
        EXPECT_EQ(test::Find<QLineEdit>(w, "mxIter")->text(), k.limit) << k.option->objectName().toStdString();
        EXPECT_EQ(test::Find<QPushButton>(w, "ChoosePal")->isEnabled(), k.choosePal) << k.option->objectName().toStdString();
    }

    test::Find<QRadioButton>(w, "OptJulia")->click();
    EXPECT_TRUE(test::Find<QComboBox>(w, "CxInput")->isEnabled());
    EXPECT_TRUE(test::Find<QComboBox>(w, "CyInput")->isEnabled());
    test::Find<QRadioButton>(w, "OptMandel")->click();
    EXPECT_FALSE(test::Find<QComboBox>(w, "CxInput")->isEnabled());

    // No render is running here, so the flag is cleared by hand to make sure that the Stop click
    // is what sets it.
    s.renderStopped = false;
    test::Find<QPushButton>(w, "btnStop")->click();
    EXPECT_TRUE(s.renderStopped);
}

TEST(FracWindow, DrawWithDefaultsRendersTheMandelbrotPicture) {
    EngineState s{};
    test::FakeServices f;
    // The clock step is set before the window exists, which is why this test builds its own state
    // and fakes instead of using the rig. Both are declared ahead of the window, so they are
    // destroyed after it.
    f.clock.step = 0.5;
    ui::FracWindow w(s, f.services());
    test::Find<QPushButton>(w, "btnDraw")->click();

    EXPECT_EQ(s.resWidth, 256);
    EXPECT_EQ(s.resHeight, 256);
    EXPECT_EQ(s.maxIter, 2048);
    EXPECT_EQ(s.xMin, -1.5);
    EXPECT_EQ(s.xMax, 0.5);
    EXPECT_EQ(s.yMin, -1.0);
    EXPECT_EQ(s.yMax, 1.0);
    EXPECT_TRUE(s.renderStopped);
    // Fatal, since the next lines index the first message.
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, "Render complete.\rElapsed time: 0 seconds.");
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Information);

    ui::RenderWindow* r = w.Render();
    EXPECT_TRUE(r->isVisible());
    EXPECT_EQ(r->windowTitle(), "Render Window");
    EXPECT_EQ(r->SurfaceWidth(), 256);
    EXPECT_EQ(r->SurfaceHeight(), 256);
    EXPECT_EQ(r->size(), QSize(256, 256));
    // Row 0 and column 0 stay at 0 even after a full render, so the sample points below start at
    // 1,1.
    for (int i = 0; i < 256; ++i) {
        EXPECT_EQ(r->PixelAt(i, 0), 0u);
        EXPECT_EQ(r->PixelAt(0, i), 0u);
    }
    for (auto [x, y] : {std::pair{1, 1}, std::pair{128, 128}, std::pair{255, 255}, std::pair{40, 200}}) {
        // Maps a pixel to the plane using the ranges checked above, each 2.0 wide. Dividing by 255
        // rather than 256 puts the last pixel exactly on the edge: x = 255 gives 0.5 and y = 255
        // gives 1.0, while x = 128 gives about -0.496.
        const double px = -1.5 + x * 2.0 / 255, py = -1.0 + y * 2.0 / 255;
        // The expected colour is recomputed through the engine's own functions and compared
        // exactly, so a different mapping in the window can show up as a different iteration
        // count.
        EXPECT_EQ(r->PixelAt(x, y), PixelColor(Palettes::Of(s), ColorMode::TrueColors, MandelbrotCount(px, py, 2048), 2048))
            << x << "," << y;
    }
    // The loop's last row shows 99; the finished render shows 100, before
    // its message.
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "drawProgress")->Value(), 100);
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "drawProgress")->Caption(), "100%");
}

TEST(FracWindow, ClosingTheRenderWindowStopsTheRender) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    f.pump.onPump = [&](int n) {
        if (n == 5) w.Render()->close();
    };
    test::Find<QPushButton>(w, "btnDraw")->click();
    EXPECT_TRUE(s.renderStopped);
    // The completion message belongs to a render that reaches its end; a stopped one returns
    // silently.
    EXPECT_TRUE(f.messages.shown.empty());
    // The close arrives once row 5 is drawn, and the counter has already moved on to 6 when the
    // loop ends.
    EXPECT_EQ(s.pixRow, 6);
    // Closing hides the render window but keeps the object and its pixels, which the next checks
    // read.
    EXPECT_FALSE(w.Render()->isVisible());
    // Half drawn: row 5 is there, row 6 is not.
    EXPECT_NE(w.Render()->PixelAt(100, 5), 0u);
    EXPECT_EQ(w.Render()->PixelAt(100, 6), 0u);
    // Five rows of 256 are 1.95 percent, shown as 1. The jump to 100 must not happen on this path.
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "drawProgress")->Value(), 1) << "a stopped render is not done";
}

TEST(FracWindow, ClosingTheMainWindowStopsAndClosesTheRenderWindow) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    // The window is shown first so that finding it hidden afterwards proves that the exit action
    // closed it.
    w.show();
    f.pump.onPump = [&](int n) {
        if (n == 3) test::Find<QAction>(w, "fileExit")->trigger();
    };
    test::Find<QPushButton>(w, "btnDraw")->click();
    EXPECT_TRUE(s.renderStopped);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Render()->isVisible());
}

TEST(FracWindow, DrawPressedInsideThePumpRunsToItsEndFirst) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);  // 64*64
    test::Find<QLineEdit>(w, "mxIter")->setText("64");
    int nested = 0;
    f.pump.onPump = [&](int) {
        // The inner render passes row 10 as well, through the same shared row counter, so without
        // the nested test it would start a third render, and so on.
        if (nested == 0 && s.pixRow == 10) {
            // Counted before the click, because the click does not return until the inner render
            // is over and this callback has run many times more.
            ++nested;
            test::Find<QPushButton>(w, "btnDraw")->click();
        }
    };
    test::Find<QPushButton>(w, "btnDraw")->click();
    EXPECT_TRUE(s.renderStopped);
    // The inner render reaches its end; the outer resumes past its own last
    // row and reports too.
    EXPECT_EQ(f.messages.Texts().filter("Render complete.").size(), 2);
    EXPECT_EQ(nested, 1);
}

// Nothing may destroy the main window from inside the event pump of its own
// render: the loop would go on calling a destroyed host. It is refused
// loudly instead of running on into freed memory.
void DestroyWindowMidRender() {
    EngineState s{};
    test::FakeServices f;
    // On the heap, because the pump callback deletes it while the click below is still running
    // inside it.
    auto* w = new ui::FracWindow(s, f.services());
    test::Find<QComboBox>(*w, "Resolution")->setCurrentIndex(0);
    f.pump.onPump = [&](int pump) {
        if (pump == 3) delete w;
    };
    test::Find<QPushButton>(*w, "btnDraw")->click();
    // Reached when the deletion was not refused. Status 0 is not a death to EXPECT_DEATH, so the
    // test then fails, and _Exit skips destructors that could crash and pass for the expected
    // abort.
    std::_Exit(0);
}

// GoogleTest runs suites whose names end in DeathTest before the others, so keep the suffix.
TEST(FracWindowDeathTest, DestroyedMidRenderIsRefused) {
    // This style starts the test program afresh for the child instead of carrying on from a fork,
    // which matters when the process may already have threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The text is a pattern matched against the child's stderr, so an unrelated crash does not
    // satisfy the test.
    EXPECT_DEATH(DestroyWindowMidRender(), "destroyed while a render");
}

// Screen readers announce the two progress panels as progress bars, with
// their value and range.
TEST(FracWindow, ProgressPanelsReadAsProgressBars) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);
    test::Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("2"));
    std::vector<double> seen;  // the render panel's value as the render runs
    auto* render = test::Find<ui::ProgressPanel>(w, "drawProgress");
    // Samples the value through the accessibility interface during the render, since afterwards
    // just the final 100 is left to see.
    f.pump.onPump = [&](int) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(render);
        if (a && a->valueInterface()) seen.push_back(a->valueInterface()->currentValue().toDouble());
    };
    // Returns once the animation is finished, so the checks below look at final values.
    w.CreateAnimation();
    for (const char* name : {"drawProgress", "progressAnim"}) {
        SCOPED_TRACE(name);
        auto* panel = test::Find<ui::ProgressPanel>(w, name);
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(panel);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->role(), QAccessible::ProgressBar);
        ASSERT_NE(a->valueInterface(), nullptr);
        EXPECT_EQ(a->valueInterface()->minimumValue().toInt(), 0);
        EXPECT_EQ(a->valueInterface()->maximumValue().toInt(), 100);
        EXPECT_EQ(a->valueInterface()->currentValue().toInt(), panel->Value());
        EXPECT_EQ(a->text(QAccessible::Name), panel->accessibleName());
    }
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Value(), 100);
    EXPECT_EQ(render->Value(), 100) << "each frame that ran to its end";
    ASSERT_FALSE(seen.empty());
    // The two ends are compared rather than the whole sequence, because the frames share this
    // panel and the value need not rise throughout.
    EXPECT_LT(seen.front(), seen.back());
}

// Tab into an option group lands on its checked option, Shift+Tab too;
// the arrows still move, and check, within the group.
TEST(FracWindow, TabIntoAnOptionGroupLandsOnItsCheckedOption) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    // Widgets on a hidden page cannot take focus, and the window opens on another tab.
    test::Find<QTabWidget>(w, "ssOnglets")->setCurrentIndex(0);
    w.show();
    // QApplication reports a focus widget for the active window, so without this the key presses
    // would have no target.
    QApplication::setActiveWindow(&w);
    auto radio = [&](const char* name) { return test::Find<QRadioButton>(w, name); };
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWidget* target = QApplication::focusWidget();
        EXPECT_NE(target, nullptr);
        // An empty name makes the caller's comparison fail instead of crashing. A fatal ASSERT
        // cannot be used here, because the lambda returns a value.
        if (!target) return QString();
        QKeyEvent down(QEvent::KeyPress, key, mods);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods);
        // The focus widget is looked up again because the press may have moved it; a real key
        // release also goes to the new holder.
        QApplication::sendEvent(QApplication::focusWidget(), &up);
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    };
    // Neither choice is the default, so landing on the checked option can be told apart from
    // landing on the start-up one. OptJulia also enables CxInput, which the Tab chain reaches
    // below.
    radio("Zoom8")->setChecked(true);
    radio("OptJulia")->setChecked(true);
    test::Find<QComboBox>(w, "Resolution")->setFocus(Qt::OtherFocusReason);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), "Resolution");

    EXPECT_EQ(press(Qt::Key_Tab), "ColTrueOpt");
    EXPECT_EQ(press(Qt::Key_Tab), "Zoom8");  // Choose Palette is disabled
    EXPECT_EQ(press(Qt::Key_Tab), "CxInput");
    // Qt reports Shift+Tab as Key_Backtab with the Shift modifier, so both are sent.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "Zoom8");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "ColTrueOpt");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "Resolution");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "OptJulia");

    // Arrows move within the group and check what they land on; Tab then
    // leaves from the option now checked.
    EXPECT_EQ(press(Qt::Key_Up), "OptMandel");
    EXPECT_TRUE(radio("OptMandel")->isChecked());
    EXPECT_EQ(press(Qt::Key_Tab), "Resolution");
    EXPECT_EQ(press(Qt::Key_Tab), "ColTrueOpt");
    EXPECT_EQ(press(Qt::Key_Up), "Col256");
    EXPECT_TRUE(radio("Col256")->isChecked());
    // Moving to Col256 has enabled the palette button, so it is now a stop between the Colors and
    // Zoom groups.
    EXPECT_EQ(press(Qt::Key_Tab), "ChoosePal");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "Col256");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "Resolution");
    // The same step gave OptJulia earlier; the group's entry point has followed the arrow key.
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "OptMandel");

    // Smooth Colors belongs to the Colors group like the other five; its
    // density field, enabled with it, comes after the group.
    radio("ColSmooth")->setChecked(true);
    // Checking ColSmooth in code did not move the focus, which is still on OptMandel, so
    // Resolution comes first.
    EXPECT_EQ(press(Qt::Key_Tab), "Resolution");
    EXPECT_EQ(press(Qt::Key_Tab), "ColSmooth");
    EXPECT_EQ(press(Qt::Key_Tab), "Density");
    // The palette button is passed over again now that Col256 is no longer checked.
    EXPECT_EQ(press(Qt::Key_Tab), "Zoom8");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "Density");
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), "ColSmooth");
}

}  // namespace
}  // namespace veltrin

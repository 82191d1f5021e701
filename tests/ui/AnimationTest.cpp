/*
 * Runs the animation command of the main window with faked services and checks the frames on disk,
 * the progress panel, the message boxes and the engine state it leaves behind. A test fills in
 * text fields, calls CreateAnimation, which returns once the animation has ended, and then looks
 * at the results. Whatever must happen in the middle of a frame, such as a stop, an edit or a
 * close, is done from the pump's onPump hook, which is called while a frame renders. The rig's
 * startDir and the file checks share one temporary folder, so loops over several cases must remove
 * old frames before they count new ones.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <memory>
#include <optional>

#include "EnginePicture.h"
#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"
#include "ui/main/ProgressPanel.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

QString T(const char* s) { return QString::fromUtf8(s); }

// A 64 x 64 picture at a low limit keeps each frame cheap; frames are
// written in a temporary start-up folder.
class Animation : public ::testing::Test {
protected:
    void SetUp() override { Prepare(rig); }
    // Takes the rig as an argument because some tests build a window of their own, under another
    // locale or to close it, and need the same cheap settings and the same folder.
    void Prepare(test::MainWindowRig& r) {
        ASSERT_TRUE(dir.isValid());
        r.s.startDir = dir.path().toStdString();
        test::Find<QComboBox>(r.w, "Resolution")->setCurrentIndex(0);  // 64*64
        test::Find<QLineEdit>(r.w, "mxIter")->setText(QStringLiteral("32"));
    }
    // Lists plain files of the top folder only: a folder named like a frame, or a frame in a
    // subfolder, does not appear. Numbers padded to two digits make the name order the frame
    // order.
    QStringList Frames() const {
        return QDir(dir.path()).entryList({QStringLiteral("*.bmp")}, QDir::Files, QDir::Name);
    }
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    // The completion message for a whole number of seconds, as the command is expected to word it.
    QString CompleteText(int seconds) const {
        return T(texts::kAnimationComplete) + QString::number(seconds) + T(texts::kSecondsSuffix);
    }

    // Declared before the rig and therefore destroyed after it, so the folder outlives the window
    // that writes into it.
    QTemporaryDir dir;
    test::MainWindowRig rig;
    // Short names for parts of the rig, which has to be declared first. Tests with their own rig
    // hide these with structured bindings of the same names.
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

TEST_F(Animation, ThreeFramesStepTheConstantAndAreWrittenAsTheyWereDrawn) {
    test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("3"));
    std::vector<std::pair<double, double>> constants;  // in force while each frame renders
    // The hook runs many times per frame, so a constant is recorded only when it differs from the
    // last one. Three entries then mean three frames, with the constant unchanged while each one
    // rendered.
    f.pump.onPump = [&](int) {
        if (constants.empty() || constants.back() != std::make_pair(s.juliaCx, s.juliaCy))
            constants.emplace_back(s.juliaCx, s.juliaCy);
    };
    // The elapsed 2.6 s must appear as 2 in the message below: the seconds are cut off, not
    // rounded.
    f.clock.step = 2.6;  // t0 and t1 are the clock's two readings
    w.CreateAnimation();

    ASSERT_EQ(constants.size(), 3u);
    // Both parts grow by 0.0001 per frame from the default constant: -0.74543 + 2 * 0.0001 =
    // -0.74523 for the third.
    const double expected[3][2] = {{-0.74543, 0.11301}, {-0.74533, 0.11311}, {-0.74523, 0.11321}};
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(constants[k].first, expected[k][0], 1e-12) << "frame " << k + 1;
        EXPECT_NEAR(constants[k].second, expected[k][1], 1e-12) << "frame " << k + 1;
    }
    EXPECT_EQ(Frames(), QStringList({"Julia01.bmp", "Julia02.bmp", "Julia03.bmp"}));
    // The view stays the Julia default of the first constant.
    EXPECT_DOUBLE_EQ(s.xMin, -1.5 + 0.74543);
    // The view is placed by the first constant: xMin = -1.5 + 0.74543 = -0.75457 and yMax = 1.5 -
    // 0.11301 = 1.38699. Had it followed the third constant, xMin would be -0.75477.
    EXPECT_DOUBLE_EQ(s.yMax, 1.5 - 0.11301);
    for (int k = 0; k < 3; ++k) {
        const QImage frame(Path(QStringLiteral("Julia0%1.bmp").arg(k + 1)));
        ASSERT_FALSE(frame.isNull());
        // The file is compared with a picture computed afresh from the constant seen during that
        // frame, so a file holding the pixels of a neighbouring frame would be noticed.
        EXPECT_EQ(test::PixelsDiffering(frame, test::EnginePicture(s, FractalKind::JuliaSet, ColorMode::TrueColors,
                                                                   constants[k].first, constants[k].second)),
                  0)
            << "frame " << k + 1;
    }
    EXPECT_EQ(test::PixelsDiffering(QImage(Path("Julia03.bmp")), w.Render()->Image()), 0);
    // The step is added after the last frame too: -0.74543 + 3 * 0.0001.
    EXPECT_NEAR(s.juliaCx, -0.74513, 1e-12);  // the constant of the next frame

    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Value(), 100);
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Caption(), "100");
    // The test never picks the Julia set; the command itself switches the fractal.
    EXPECT_TRUE(test::Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_FALSE(test::Find<QRadioButton>(w, "OptMandel")->isChecked());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0], std::make_pair(CompleteText(2), texts::MessageStyle::Ok));
    EXPECT_FALSE(s.animating);
    // An animation that runs to its end leaves this false; one that is stopped leaves it true, as
    // the stop test checks.
    EXPECT_FALSE(s.renderStopped);
}

TEST_F(Animation, FrameCountsAndNames) {
    struct Case {
        const char* frames;
        QStringList files;
        QString caption;
    };
    QStringList twelve;
    // Pads to two digits, giving Julia01.bmp up to Julia12.bmp.
    for (int i = 1; i <= 12; ++i) twelve << QStringLiteral("Julia%1.bmp").arg(i, 2, 10, QLatin1Char('0'));
    const Case cases[] = {
        {"0", {}, "0%"},  // no frame: only the completion message
        {"-5", {}, "0%"},
        {"12", twelve, "100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        // The cases share one folder, so frames of the case before are removed first.
        for (const QString& name : Frames()) QFile::remove(Path(name));
        f.messages.shown.clear();
        test::Find<QLineEdit>(w, "nbFrames")->setText(T(c.frames));
        w.CreateAnimation();
        EXPECT_EQ(Frames(), c.files);
        EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Caption(), c.caption);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        // Zero and negative counts are accepted as numbers and still end with the normal message,
        // not with an error.
        EXPECT_EQ(f.messages.shown[0], std::make_pair(CompleteText(0), texts::MessageStyle::Ok));
    }
}

TEST_F(Animation, FractionalCountInACommaLocale) {
    // Held in an optional so that the locale can be put back before the checks. The window has to
    // be built while it is in force, because its default texts are read back with the same decimal
    // comma.
    std::optional<test::LocaleScope> french(std::in_place, test::French());
    test::MainWindowRig comma;  // default texts written with the comma
    Prepare(comma);
    auto& [s, f, w] = comma;
    test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("2,5"));
    w.CreateAnimation();
    french.reset();

    EXPECT_EQ(Frames(), QStringList({"Julia01.bmp", "Julia02.bmp"}));
    // With 2.5 frames asked for, frames 1 and 2 are drawn and a third would exceed the count. The
    // bar stops at 2 / 2.5 = 80 percent.
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Value(), 80);
    EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Caption(), "80");
    // Two frames, two steps.
    EXPECT_NEAR(s.juliaCx, -0.74543 + 0.0002, 1e-12);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Ok);
}

TEST_F(Animation, BadFieldsChangeNothing) {
    struct Case {
        const char *frames, *step, *speed, *message;
    };
    // The first row has three bad fields and expects the message about frames, which fixes the
    // order of the checks: frames, then step, then speed.
    const Case cases[] = {
        {"abc", "x", "", texts::kBadFrames},  // the first failing check speaks
        {"", "0.0001", "1000", texts::kBadFrames},
        {"3", "0,0001", "1000", texts::kBadStep},  // a group separator, not a decimal
        {"3", "0.0001", "fast", texts::kBadSpeed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        f.messages.shown.clear();
        test::Find<QLineEdit>(w, "nbFrames")->setText(T(c.frames));
        test::Find<QLineEdit>(w, "inputStep")->setText(T(c.step));
        test::Find<QLineEdit>(w, "animSpeed")->setText(T(c.speed));
        w.CreateAnimation();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0], std::make_pair(T(c.message), texts::MessageStyle::Critical));
        // The three numbers are checked before anything is touched: the fractal stays Mandelbrot,
        // the constant fields stay disabled, no render window opens and no picture size is set.
        // The window is shared by the rows, so a change left by an earlier row would show up too.
        EXPECT_TRUE(test::Find<QRadioButton>(w, "OptMandel")->isChecked());
        EXPECT_FALSE(test::Find<QComboBox>(w, "CxInput")->isEnabled());
        EXPECT_FALSE(w.Render()->isVisible());
        EXPECT_EQ(f.pump.pumps, 0);
        EXPECT_EQ(s.resWidth, 0);
        EXPECT_TRUE(Frames().isEmpty());
    }
}

TEST_F(Animation, ConstantThatIsNotANumberEndsItAfterThePreparationMessage) {
    // The count, step and speed are good here, so the command gets past its own checks and fails
    // while preparing the picture. That one message is all the user sees; no completion message
    // follows.
    test::Find<QComboBox>(w, "CyInput")->setEditText(QStringLiteral("0.1.1"));
    w.CreateAnimation();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, T(texts::kCyNotNumber) + "\r" + T(texts::kUseDot));
    EXPECT_EQ(f.pump.pumps, 0);
    EXPECT_TRUE(Frames().isEmpty());
    EXPECT_FALSE(s.animating);
    EXPECT_FALSE(s.renderStopped);  // as before: no render has finished yet
}

TEST_F(Animation, StopEndsItAfterTheCurrentFrame) {
    // 63 rows, so 63 pumps, per 64 x 64 frame.
    struct Case {
        const char* frames;
        int stopAtPump;
        bool closeRenderWindow;
        QStringList files;
        int bar;
    };
    // Pump 73 is the tenth of the second frame, so two files exist and the bar shows 2 / 50 = 4
    // percent. Pump 20 falls in the first frame, and 1 of 1e9 frames rounds down to 0.
    const Case cases[] = {
        {"50", 63 + 10, false, {"Julia01.bmp", "Julia02.bmp"}, 4},
        {"1e9", 20, true, {"Julia01.bmp"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        for (const QString& name : Frames()) QFile::remove(Path(name));
        f.messages.shown.clear();
        // The hook compares its argument with stopAtPump, so the count must begin again for each
        // case.
        f.pump.pumps = 0;
        test::Find<QLineEdit>(w, "nbFrames")->setText(T(c.frames));
        f.pump.onPump = [&](int n) {
            if (n != c.stopAtPump) return;
            if (c.closeRenderWindow) {
                // Closing the render window has to act as a stop, with the same results as calling
                // Stop.
                w.Render()->close();
            } else {
                w.Stop();
            }
        };
        w.CreateAnimation();
        EXPECT_EQ(Frames(), c.files);
        // The partly drawn frame is saved as it stands.
        EXPECT_EQ(test::PixelsDiffering(QImage(Path(c.files.back())), w.Render()->Image()), 0);
        EXPECT_EQ(test::Find<ui::ProgressPanel>(w, "progressAnim")->Value(), c.bar);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        // A stopped animation still shows its completion message; only closing the main window
        // suppresses it.
        EXPECT_EQ(f.messages.shown[0], std::make_pair(CompleteText(0), texts::MessageStyle::Ok));
        EXPECT_TRUE(s.renderStopped);
        EXPECT_FALSE(s.animating);
    }
}

TEST_F(Animation, FrameThatCannotBeSavedIsReportedAndEndsIt) {
    ASSERT_TRUE(QDir(dir.path()).mkpath("sub"));
    // A folder with something in it occupies the name of the first frame, so no file can take its
    // place.
    ASSERT_TRUE(QDir(dir.path()).mkpath("Folder01.bmp/inside"));
    {
        QFile keep(Path("sub/Julia01.bmp"));
        ASSERT_TRUE(keep.open(QIODevice::WriteOnly));
        keep.write("keep me");
    }
    struct Case {
        QString startDir, output, named;
    };
    // The four reasons are a missing folder, an output name with a path in it, an empty output
    // name and a name taken by a folder. In each, the message must name the first frame.
    const Case cases[] = {
        {Path("missing"), "Julia", Path("missing/Julia01.bmp")},
        {dir.path(), "sub/Julia", Path("sub/Julia01.bmp")},  // would write outside the start-up folder
        {dir.path(), "", Path("01.bmp")},
        {dir.path(), "Folder", Path("Folder01.bmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        f.messages.shown.clear();
        s.startDir = c.startDir.toStdString();
        test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("3"));
        test::Find<QLineEdit>(w, "inputOut")->setText(c.output);
        w.CreateAnimation();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        const auto& [text, style] = f.messages.shown[0];
        EXPECT_EQ(style, texts::MessageStyle::Critical);
        // The message is the fixed text, the path with native separators, a carriage return and
        // then a reason, whose wording is left open.
        EXPECT_TRUE(text.startsWith(T(texts::kCannotSaveFrame) + QDir::toNativeSeparators(c.named) + "\r"))
            << text.toStdString();
        EXPECT_GT(text.size(), (T(texts::kCannotSaveFrame) + c.named + "\r").size()) << "gives a reason";
        EXPECT_FALSE(s.animating);
        // Frames are written while the next one renders, so the bar may have
        // moved on before the failure is known; the animation still ends
        // without its completion message.
    }
    EXPECT_TRUE(Frames().isEmpty());
    // The missing start-up folder must not be created on the way.
    EXPECT_FALSE(QDir(Path("missing")).exists());
    EXPECT_TRUE(QFileInfo(Path("Folder01.bmp/inside")).isDir());
    QFile kept(Path("sub/Julia01.bmp"));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "keep me");
    // The file there before is still alone: no later frame was written beside it.
    EXPECT_EQ(QDir(Path("sub")).entryList(QDir::Files), QStringList({"Julia01.bmp"}));
}

TEST_F(Animation, StepEditedIntoTextDuringAFrameKeepsThatFrameAndEndsIt) {
    test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("5"));
    // Pump 10 lies in the first frame. The step is read again once that frame is done, so the
    // frame is saved and the bad text then ends the run with the step message alone.
    f.pump.onPump = [&](int n) {
        if (n == 10) test::Find<QLineEdit>(w, "inputStep")->setText(QStringLiteral("oops"));
    };
    w.CreateAnimation();
    EXPECT_EQ(Frames(), QStringList({"Julia01.bmp"}));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0], std::make_pair(T(texts::kBadStep), texts::MessageStyle::Critical));
    EXPECT_FALSE(s.animating);
}

// A deep Julia view with a typed constant: the frames move the constant's
// doubles, so what the history keeps of the last frame, and the zoom after
// it, is that frame's constant, not the one typed before.
TEST_F(Animation, TheLastFrameOfADeepJuliaViewIsKeptWithItsOwnConstant) {
    test::Find<QRadioButton>(w, "OptJulia")->setChecked(true);
    // More digits than a double can hold, so this constant survives only as text, in the cre of
    // the view's location.
    test::Find<QComboBox>(w, "CxInput")->setEditText(QStringLiteral("-0.7454300000000000000000000000000000001"));
    test::Find<QComboBox>(w, "CyInput")->setEditText(QStringLiteral("0.11301"));
    test::Find<QLineEdit>(w, "CentreRe")->setText(QStringLiteral("0.1"));
    test::Find<QLineEdit>(w, "CentreIm")->setText(QStringLiteral("0.2"));
    // Neighbouring doubles near 0.1 are about 1.4e-17 apart, so a radius of 1e-20 cannot be
    // expressed by double corners and the view needs its location.
    test::Find<QLineEdit>(w, "Radius")->setText(QStringLiteral("1e-20"));
    test::Find<QLineEdit>(w, "Iterations")->setText(QStringLiteral("32"));
    test::Find<QPushButton>(w, "btnGo")->click();
    // Confirms that the typed text is in the view beforehand; otherwise finding it empty later
    // would prove nothing.
    ASSERT_TRUE(w.CurrentView().location);
    ASSERT_EQ(w.CurrentView().location->cre, "-0.7454300000000000000000000000000000001");

    test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("2"));
    f.messages.answers = {texts::kResultNo};  // keep the deep view, not the default one
    w.CreateAnimation();
    ASSERT_EQ(Frames(), QStringList({"Julia01.bmp", "Julia02.bmp"}));
    const double lastCx = s.juliaCx, lastCy = s.juliaCy;
    EXPECT_NE(lastCx, -0.74543);
    // Empty cre and cim mean that the doubles cx and cy carry the constant. They are compared
    // exactly, since a kept value must not differ even in its last bit.
    auto ownConstant = [&](const char* when) {
        const View v = w.CurrentView();
        ASSERT_TRUE(v.location) << when;
        EXPECT_TRUE(v.location->cre.empty() && v.location->cim.empty()) << when << ": " << v.location->cre;
        EXPECT_EQ(v.cx, lastCx) << when;
        EXPECT_EQ(v.cy, lastCy) << when;
    };
    ownConstant("after the animation");
    // Press and release at the same point, the middle of the 64 x 64 picture.
    w.RenderMouseDown(1, 32, 32);
    w.RenderMouseUp(1, 32, 32);
    ownConstant("after a zoom");
    EXPECT_EQ(s.juliaCx, lastCx);
}

// Closing the main window, by its frame or by Exit, ends the program: no
// box may be left to answer, and the frames written so far stay.
TEST_F(Animation, ClosingTheMainWindowEndsItWithoutAMessage) {
    for (const bool byExit : {false, true}) {
        SCOPED_TRACE(byExit ? "Exit" : "close");
        // Closing ends the window for good, so each way of closing gets a new one.
        test::MainWindowRig fresh;
        Prepare(fresh);
        auto& [s, f, w] = fresh;
        w.show();
        test::Find<QLineEdit>(w, "nbFrames")->setText(QStringLiteral("5"));
        int pumps = 0;
        f.pump.onPump = [&](int) {
            // With 63 pumps per frame, the second frame covers pumps 64 to 126. The test for
            // inequality makes the close happen exactly once.
            if (++pumps != 100) return;  // in the second frame
            if (byExit) {
                test::Find<QAction>(w, "fileExit")->trigger();
            } else {
                w.close();
            }
        };
        w.CreateAnimation();
        // The hook refers to variables of this pass of the loop, so it is dropped before they go
        // away.
        f.pump.onPump = nullptr;
        EXPECT_FALSE(w.isVisible());
        EXPECT_TRUE(f.messages.shown.empty()) << f.messages.Texts().join("|").toStdString();
        EXPECT_EQ(Frames(), QStringList({"Julia01.bmp", "Julia02.bmp"}));
        EXPECT_FALSE(s.animating);
        // Empties the folder, so that the second pass cannot pass on files of the first.
        for (const QString& name : Frames()) ASSERT_TRUE(QFile::remove(Path(name)));
    }
}

}  // namespace
}  // namespace veltrin

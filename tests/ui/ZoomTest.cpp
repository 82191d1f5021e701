/*
 * Zooms with the mouse on the render window and checks the new view bounds, the pixels of the
 * rubber band and the cases where the mouse must be ignored. The normal path is a finished Draw, a
 * press that picks the zoom factor, optional moves that shift the band, and a release that
 * computes the view and renders again. Pictures are compared as copies of the surface, either with
 * each other or with one made by the engine directly. The number of event pumps serves as evidence
 * of whether a render ran.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QRadioButton>
#include <memory>

#include "EnginePicture.h"
#include "Fakes.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"
#include "texts/Texts.h"

namespace veltrin {
namespace {

// The framework builds a new fixture for each test, so no zoom or message carries over from one
// test to the next.
class Zoom : public ::testing::Test {
protected:
    void SetUp() override {
        test::Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));  // small limit: fast renders
    }
    // A finished Draw, as the zoom requires; clears the messages it showed.
    void Draw() {
        w.Draw();
        // A failure here returns from this helper only; the calling test goes on, with the
        // messages not cleared.
        ASSERT_TRUE(s.renderStopped);
        f.messages.shown.clear();
    }
    void ExpectView(double x0, double x1, double y0, double y1) {
        EXPECT_DOUBLE_EQ(s.xMin, x0);
        EXPECT_DOUBLE_EQ(s.xMax, x1);
        EXPECT_DOUBLE_EQ(s.yMin, y0);
        EXPECT_DOUBLE_EQ(s.yMax, y1);
    }
    // The deep copy keeps a snapshot that later drawing on the surface cannot change.
    QImage Surface() const { return w.Render()->Image().copy(); }

    // Must stay declared before the references below, which are initialised from it in declaration
    // order.
    test::MainWindowRig rig;
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

// Press and release are in surface pixels; the bounds are those expected after the release.
struct ZoomCase {
    const char* resolution;
    const char* option;
    int button;
    float pressX, pressY, releaseX, releaseY;
    double xMin, xMax, yMin, yMax;
};

// The release pixel becomes the centre and the old side is divided by the factor. With Zoom2 at
// (128, 64) on 256*256, x is -1.5 + 128/256 * 2 = -0.5 and y is -1 + 64/256 * 2 = -0.5; the side
// shrinks from 2 to 1, giving -1..0 on both axes.
TEST_F(Zoom, NewViewAroundTheReleasePoint) {
    // Default Mandelbrot view (-1.5..0.5, -1..1).
    const ZoomCase cases[] = {
        {"256*256", "Zoom2", 1, 128, 64, 128, 64, -1.0, 0.0, -1.0, 0.0},
        {"256*256", "Zoom4", 1, 128, 64, 128, 64, -0.75, -0.25, -0.75, -0.25},
        {"256*256", "Zoom8", 1, 64, 192, 64, 192, -1.125, -0.875, 0.375, 0.625},
        // Each axis maps through its own side of the surface.
        {"320*200", "Zoom2", 1, 80, 50, 80, 50, -1.5, -0.5, -1.0, 0.0},
        // A right press draws no band; its release still zooms, centred on
        // the release point.
        {"256*256", "Zoom2", 2, 10, 10, 128, 64, -1.0, 0.0, -1.0, 0.0},
        {"256*256", "Zoom4", 4, 200, 30, 128, 64, -0.75, -0.25, -0.75, -0.25},
    };
    for (const ZoomCase& c : cases) {
        SCOPED_TRACE(std::string(c.resolution) + " " + c.option + " button " + std::to_string(c.button));
        // The previous case left a zoomed view. Setting the flag makes Draw return to the default
        // view without asking.
        s.zoomReset = true;
        test::Find<QComboBox>(w, "Resolution")->setCurrentText(QString::fromUtf8(c.resolution));
        test::Find<QRadioButton>(w, c.option)->setChecked(true);
        Draw();
        const QImage before = Surface();

        w.RenderMouseDown(c.button, c.pressX, c.pressY);
        if (c.button != 1) {
            EXPECT_EQ(test::PixelsDiffering(Surface(), before), 0) << "no band for this button";
        }
        w.RenderMouseUp(c.button, c.releaseX, c.releaseY);

        ExpectView(c.xMin, c.xMax, c.yMin, c.yMax);
        // The view from before the zoom is kept from index 1 on, in the order xMin, xMax, yMin,
        // yMax.
        EXPECT_DOUBLE_EQ(s.savedBounds[1], -1.5);
        EXPECT_DOUBLE_EQ(s.savedBounds[2], 0.5);
        EXPECT_DOUBLE_EQ(s.savedBounds[3], -1.0);
        EXPECT_DOUBLE_EQ(s.savedBounds[4], 1.0);
        EXPECT_EQ(s.lastX, static_cast<int>(c.releaseX));
        EXPECT_EQ(s.lastY, static_cast<int>(c.releaseY));
        EXPECT_TRUE(s.renderStopped);
        EXPECT_FALSE(s.zoomReset);
        // The whole surface holds the new view, rubber band gone.
        EXPECT_EQ(test::PixelsDiffering(
                      Surface(), test::EnginePicture(s, FractalKind::MandelbrotSet, ColorMode::TrueColors, 0, 0)),
                  0);
        ASSERT_EQ(f.messages.shown.size(), 1u);  // only the render's own message
        EXPECT_TRUE(f.messages.shown[0].first.startsWith(QString::fromUtf8(texts::kRenderComplete)));
    }
}

TEST_F(Zoom, RendersWithTheSettingsLastPrepared) {
    Draw();
    // Edits made after the Draw are not prepared by the zoom.
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);  // 64*64
    test::Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("5"));
    w.RenderMouseDown(1, 128, 64);
    w.RenderMouseUp(1, 128, 64);
    EXPECT_EQ(s.resWidth, 256);
    EXPECT_EQ(s.maxIter, 16);
    // The surface keeps its size too, as the zoom takes its settings from the state and not from
    // the fields.
    EXPECT_EQ(w.Render()->SurfaceWidth(), 256);
    ExpectView(-1.0, 0.0, -1.0, 0.0);
}

TEST_F(Zoom, RubberBandFollowsThePointerAndDrawingItTwiceRestoresEveryPixel) {
    Draw();
    const QImage picture = Surface();

    w.RenderMouseDown(1, 100, 100);
    EXPECT_EQ(w.Render()->cursor().shape(), Qt::CrossCursor);
    const QImage withBand = Surface();
    // x2 on 256 x 256: a 128-pixel box from (36, 36) to (164, 164).
    EXPECT_EQ(test::PixelsDiffering(withBand, picture), 4 * 128);
    // Flipping all 24 colour bits is its own inverse, which is why drawing the same band again
    // removes it.
    EXPECT_EQ(test::Packed(withBand.pixel(36, 36)), test::Packed(picture.pixel(36, 36)) ^ 0xffffffu);
    EXPECT_EQ(test::Packed(withBand.pixel(164, 100)), test::Packed(picture.pixel(164, 100)) ^ 0xffffffu);

    w.RenderMouseMove(1, 120, 90);
    EXPECT_EQ(s.lastX, 120);
    EXPECT_EQ(s.lastY, 90);
    // The count stays at one outline only if the old band was erased before the new one was drawn.
    EXPECT_EQ(test::PixelsDiffering(Surface(), picture), 4 * 128);
    EXPECT_NE(test::PixelsDiffering(Surface(), withBand), 0);

    // Moves with other buttons, or with more than the left one, do nothing.
    const QImage moved = Surface();
    for (int buttons : {0, 2, 3, 4, 5}) w.RenderMouseMove(buttons, 10, 10);
    EXPECT_EQ(test::PixelsDiffering(Surface(), moved), 0);

    w.RenderMouseMove(1, 100, 100);
    EXPECT_EQ(test::PixelsDiffering(Surface(), withBand), 0);
    // Inverting the last box by hand brings back the picture, so none of the earlier bands left a
    // trace.
    w.Render()->InvertBox(36, 36, 164, 164);
    EXPECT_EQ(test::PixelsDiffering(Surface(), picture), 0);
}

TEST_F(Zoom, RealMouseEventsReachTheZoom) {
    Draw();
    ui::RenderWindow* r = w.Render();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(128, 64), r->mapToGlobal(QPointF(128, 64)), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(r, &press);
    EXPECT_EQ(r->cursor().shape(), Qt::CrossCursor);
    // On a release the set of held buttons is already empty, so the handler has to learn which
    // button it was from the event's own button.
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(128, 64), r->mapToGlobal(QPointF(128, 64)),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the zoom and its render are finished when the
    // checks below run.
    QApplication::sendEvent(r, &release);
    ExpectView(-1.0, 0.0, -1.0, 0.0);
    EXPECT_EQ(r->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(Zoom, MouseIgnoredWhileARenderRuns) {
    // Before the first render has finished.
    w.RenderMouseDown(1, 128, 64);
    w.RenderMouseMove(1, 100, 100);
    w.RenderMouseUp(1, 128, 64);
    // renderStopped starts out false, which counts as a render in progress, so no factor is set
    // and nothing is rendered.
    EXPECT_EQ(s.zoomFactor, 0);
    EXPECT_EQ(f.pump.pumps, 0);
    EXPECT_EQ(s.xMax, 0.0);

    // In the middle of a render.
    f.pump.onPump = [&](int n) {
        if (n != 100) return;
        w.RenderMouseDown(1, 128, 64);
        w.RenderMouseMove(1, 100, 100);
        w.RenderMouseUp(1, 128, 64);
    };
    Draw();
    // A picture of 256 rows pumps 255 times; a zoom started from inside it would have added more.
    EXPECT_EQ(f.pump.pumps, 255);  // one render only
    ExpectView(-1.5, 0.5, -1.0, 1.0);
    EXPECT_TRUE(s.zoomReset);
    EXPECT_EQ(test::PixelsDiffering(
                  Surface(), test::EnginePicture(s, FractalKind::MandelbrotSet, ColorMode::TrueColors, 0, 0)),
              0);
}

// A press refused while a render runs, held across its end: the release
// belongs to that press and zooms nothing, though an earlier zoom left its
// factor behind.
TEST_F(Zoom, ReleaseOfAPressRefusedDuringARenderDoesNothingAfterIt) {
    Draw();
    w.RenderMouseDown(1, 128, 64);
    w.RenderMouseUp(1, 128, 64);
    // Makes sure a factor is left over, so a zero factor cannot be the reason why the later
    // release does nothing.
    ASSERT_EQ(s.zoomFactor, 2);
    f.pump.onPump = [&](int n) {
        if (n == 10) w.RenderMouseDown(1, 40, 40);
    };
    Draw();  // answered Yes: back to the start-up view
    f.pump.onPump = nullptr;
    ExpectView(-1.5, 0.5, -1.0, 1.0);
    const QImage picture = Surface();
    const int pumps = f.pump.pumps;
    w.RenderMouseMove(1, 60, 60);
    w.RenderMouseUp(1, 60, 60);
    ExpectView(-1.5, 0.5, -1.0, 1.0);
    EXPECT_EQ(f.pump.pumps, pumps) << "no render started";
    EXPECT_EQ(test::PixelsDiffering(Surface(), picture), 0) << "no band drawn";
    EXPECT_EQ(s.zoomFactor, 2) << "the factor of the last press taken";
    // The next press is taken again.
    w.RenderMouseDown(1, 128, 64);
    w.RenderMouseUp(1, 128, 64);
    ExpectView(-1.0, 0.0, -1.0, 0.0);
}

TEST_F(Zoom, ReleaseWithoutAnyPressIsIgnored) {
    Draw();
    const QImage picture = Surface();
    const int pumps = f.pump.pumps;
    w.RenderMouseUp(1, 128, 64);
    ExpectView(-1.5, 0.5, -1.0, 1.0);
    EXPECT_EQ(f.pump.pumps, pumps);
    EXPECT_TRUE(s.zoomReset);
    EXPECT_EQ(test::PixelsDiffering(Surface(), picture), 0);
}

TEST_F(Zoom, ZoomsChainAndTheNextDrawAsksToResetThem) {
    Draw();
    w.RenderMouseDown(1, 128, 64);
    w.RenderMouseUp(1, 128, 64);
    // The second zoom works on the view left by the first: the middle of -1..0 is -0.5, and half
    // of side 1 gives -0.75..-0.25.
    w.RenderMouseDown(1, 128, 128);
    w.RenderMouseUp(1, 128, 128);
    ExpectView(-0.75, -0.25, -0.75, -0.25);
    f.messages.shown.clear();

    f.messages.answers = {texts::kResultNo};
    w.Draw();
    // At least one, because Draw also reports its finished render after the question.
    ASSERT_GE(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0], std::make_pair(QString::fromUtf8(texts::kResetZoom), texts::MessageStyle::YesNo));
    ExpectView(-0.75, -0.25, -0.75, -0.25);

    f.messages.answers = {texts::kResultYes};
    w.Draw();
    ExpectView(-1.5, 0.5, -1.0, 1.0);
    EXPECT_TRUE(s.zoomReset);
}

}  // namespace
}  // namespace veltrin

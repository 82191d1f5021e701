#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <fstream>
#include <random>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#include <cstddef>
// The sanitizers' allocator interface (GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#else
#include <malloc.h>
#endif

#include "Fakes.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"

namespace veltrin {
namespace {

// The bytes the program holds on its heap now. Resident memory would count
// what the allocator keeps for reuse, and under the sanitizers their own
// caches and quarantine, which grow with how the threads happen to run; the
// bytes held are what a leak or a growing cache of the program's own adds to.
long HeldKiB() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return static_cast<long>(__sanitizer_get_current_allocated_bytes() / 1024);
#else
    const struct mallinfo2 m = mallinfo2();
    return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
#endif
}

// Many renders, zooms and Stops at random rows in one process: nothing
// grows and the state stays consistent.
TEST(Soak, RendersZoomsAndStopsKeepMemoryFlat) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(1);  // 128*128
    test::Find<QLineEdit>(w, "mxIter")->setText("256");
    std::mt19937 rng(12345);
    long baseline = 0;
    int stopRow = -1;
    f.pump.onPump = [&](int) {
        if (s.pixRow == stopRow) s.renderStopped = true;
    };
    for (int i = 0; i < 200; ++i) {
        stopRow = (rng() % 3 == 0) ? static_cast<int>(rng() % 127) + 1 : -1;
        if (i % 4 == 3) {
            // A zoom on the last picture, at a random point.
            s.renderStopped = true;
            const float x = static_cast<float>(rng() % 128), y = static_cast<float>(rng() % 128);
            w.RenderMouseDown(1, x, y);
            w.RenderMouseUp(1, x, y);
        } else {
            f.messages.answers = {(rng() % 2) ? texts::kResultYes : texts::kResultNo};
            test::Find<QPushButton>(w, "btnDraw")->click();
        }
        EXPECT_TRUE(s.renderStopped) << "render " << i;
        EXPECT_TRUE(stopRow < 0 || s.pixRow <= stopRow + 1) << "render " << i;
        if (i == 9) baseline = HeldKiB();
        f.messages.shown.clear();
    }
    const long growth = HeldKiB() - baseline;
    RecordProperty("heap_growth_kib", std::to_string(growth));
    EXPECT_LT(growth, 5 * 1024) << "the heap grew by " << growth << " KiB";
}

// Draw pressed from inside the event pump of a running render, 100 times:
// each inner render runs to its end, the outer one then ends as well.
TEST(Soak, DrawPressedInsideThePumpAHundredTimes) {
    test::MainWindowRig rig;
    auto& [s, f, w] = rig;
    test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);  // 64*64
    test::Find<QLineEdit>(w, "mxIter")->setText("64");
    std::mt19937 rng(7);
    int depth = 0, pressAt = 0;
    f.pump.onPump = [&](int) {
        if (depth == 1 && s.pixRow == pressAt) {
            ++depth;
            test::Find<QPushButton>(w, "btnDraw")->click();
            --depth;
        }
    };
    for (int i = 0; i < 100; ++i) {
        pressAt = static_cast<int>(rng() % 63) + 1;
        if (i % 10 == 5) test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(static_cast<int>(rng() % 3));
        f.messages.shown.clear();
        depth = 1;
        test::Find<QPushButton>(w, "btnDraw")->click();
        depth = 0;
        EXPECT_TRUE(s.renderStopped);
        // Both renders report: the inner at its end, the outer past its rows.
        EXPECT_EQ(f.messages.Texts().filter("Render complete.").size(), 2) << "press " << i;
        EXPECT_EQ(s.pixRow, s.resHeight + 1) << "press " << i;
        EXPECT_EQ(s.maxIter, 64);
        EXPECT_EQ(s.xMin, -1.5);
    }
}

// Closing any window while a render or an animation runs ends it cleanly.
TEST(Soak, ClosingWindowsMidRenderAndMidAnimation) {
    QTemporaryDir dir;
    struct Case { const char* what; bool animation; int closeWhich; };  // 0 main, 1 render, 2 viewer
    const Case cases[] = {{"main, render", false, 0}, {"render window, render", false, 1},
                          {"viewer, render", false, 2}, {"main, animation", true, 0},
                          {"render window, animation", true, 1}, {"viewer, animation", true, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::MainWindowRig rig;
        auto& [s, f, w] = rig;
        w.show();
        s.startDir = dir.path().toStdString();
        test::Find<QComboBox>(w, "Resolution")->setCurrentIndex(0);
        test::Find<QLineEdit>(w, "mxIter")->setText("64");
        test::Find<QLineEdit>(w, "nbFrames")->setText("20");
        w.ShowPaletteViewer();
        QWidget* viewer = reinterpret_cast<QWidget*>(w.Viewer());
        ASSERT_NE(viewer, nullptr);
        f.pump.onPump = [&](int n) {
            if (n != (c.animation ? 100 : 30)) return;
            if (c.closeWhich == 0) w.close();
            if (c.closeWhich == 1) w.Render()->close();
            if (c.closeWhich == 2) viewer->close();
        };
        if (c.animation) {
            test::Find<QPushButton>(w, "btnAnimationGo")->click();
        } else {
            test::Find<QPushButton>(w, "btnDraw")->click();
        }
        if (c.closeWhich == 2) {
            // The viewer is independent: the work goes on to its end.
            EXPECT_FALSE(viewer->isVisible());
            EXPECT_EQ(f.messages.shown.size(), 1u);
        } else {
            EXPECT_TRUE(s.renderStopped);
            EXPECT_FALSE(w.Render()->isVisible());
            // Closing the main window ends the program with no box left to
            // answer; closing the render window ends an animation, which
            // then says so ("Animation complete.").
            EXPECT_EQ(f.messages.shown.size(), c.animation && c.closeWhich == 1 ? 1u : 0u);
        }
        EXPECT_FALSE(s.animating);
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
    }
}

}  // namespace
}  // namespace veltrin

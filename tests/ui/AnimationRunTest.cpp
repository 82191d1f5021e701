// The frame loop on its own, with a scripted host: what it writes, in which
// order, and what it says, for each way an animation ends.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <vector>

#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/AnimationRun.h"

namespace veltrin {
namespace {

using platform::T;

// Host() ties each callback to a field, so a test sets the script before the run and reads the
// record afterwards. The lambdas capture this, so the object must stay alive and in place while
// the AnimationHost is in use.
struct ScriptedHost {
    EngineState s{};
    QImage picture{4, 3, QImage::Format_RGB32};
    int frames = 0;
    std::vector<std::pair<double, double>> constants;  // the constant each frame was drawn with
    std::vector<int> progress;
    std::vector<std::pair<QString, texts::MessageStyle>> messages;
    std::function<std::optional<double>(int frame)> step = [](int) { return 0.5; };
    QString output = QStringLiteral("F");
    bool closed = false;
    int stopAfter = 0;  // a Stop during this frame

    ui::AnimationHost Host() {
        ui::AnimationHost h;
        h.renderFrame = [this] {
            ++frames;
            constants.emplace_back(s.juliaCx, s.juliaCy);
            // The red value is 10 times the frame number, so a saved file shows which frame it
            // holds.
            picture.fill(qRgb(frames * 10, 0, 0));
            // frames is at least 1 here, so a stopAfter of 0 means no stop.
            if (frames == stopAfter) s.renderStopped = true;
        };
        h.currentStep = [this] { return step(frames); };
        h.outputName = [this] { return output; };
        h.showProgress = [this](int p) { progress.push_back(p); };
        h.picture = [this]() -> const QImage& { return picture; };
        h.windowClosed = [this] { return closed; };
        h.message = [this](const QString& t, texts::MessageStyle st) { messages.emplace_back(t, st); };
        // The clock stands still, so the completion message reports 0 seconds.
        h.seconds = [] { return 7.0; };
        return h;
    }
};

// Every file left in the folder, temporary ones included.
QStringList Files(const QTemporaryDir& d) { return QDir(d.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name); }

TEST(AnimationRun, StepsTheConstantWritesEveryFrameAndReports) {
    QTemporaryDir dir;
    ScriptedHost h;
    h.s.juliaCx = 1, h.s.juliaCy = 2;
    // A count of 2.5 gives two frames, as a third would exceed it: 1 / 2.5 is 40 percent and 2 /
    // 2.5 is 80. The step of 0.5 is added to both parts of the constant between frames, so frame 2
    // is drawn with 1.5 and 2.5.
    ui::RunAnimation(h.s, h.Host(), {2.5, 1, 2, dir.path()});
    EXPECT_EQ(Files(dir), QStringList({"F01.bmp", "F02.bmp"}));
    EXPECT_EQ(QImage(dir.filePath("F02.bmp")).pixel(0, 0), qRgb(20, 0, 0));
    ASSERT_EQ(h.constants.size(), 2u);
    EXPECT_EQ(h.constants[1], std::make_pair(1.5, 2.5));
    EXPECT_EQ(h.progress, std::vector<int>({40, 80}));
    ASSERT_EQ(h.messages.size(), 1u);
    EXPECT_EQ(h.messages[0].first, T(texts::kAnimationComplete) + "0" + T(texts::kSecondsSuffix));
    EXPECT_FALSE(h.s.animating);
}

TEST(AnimationRun, EachWayItEnds) {
    struct Case {
        const char* name;
        std::function<void(ScriptedHost&, QTemporaryDir&)> setup;
        QStringList files;
        QString message;  // prefix of the one message expected; empty: none
    };
    // Each run asks for 4 frames. A stop keeps the frame under way and still ends with the
    // completion message. A closed window does not shorten the run by itself, as all 4 files are
    // there, but it silences the message, even that of a failed frame.
    const Case cases[] = {
        {"stop during frame 2", [](ScriptedHost& h, QTemporaryDir&) { h.stopAfter = 2; },
         {"F01.bmp", "F02.bmp"}, T(texts::kAnimationComplete)},
        {"step no longer a number after frame 2",
         [](ScriptedHost& h, QTemporaryDir&) {
             // frames is already 2 when the missing value is returned, and F02.bmp is still
             // expected: a bad step ends the run without losing the frame just drawn.
             h.step = [](int f) { return f == 2 ? std::nullopt : std::optional<double>(0.5); };
         },
         {"F01.bmp", "F02.bmp"}, T(texts::kBadStep)},
        {"frame 3 cannot be written", [](ScriptedHost&, QTemporaryDir& d) { QDir(d.path()).mkdir("F03.bmp"); },
         {"F01.bmp", "F02.bmp"}, T(texts::kCannotSaveFrame)},
        {"output name with a folder separator", [](ScriptedHost& h, QTemporaryDir&) { h.output = "a/F"; }, {},
         T(texts::kCannotSaveFrame)},
        {"window closed", [](ScriptedHost& h, QTemporaryDir&) { h.closed = true; },
         {"F01.bmp", "F02.bmp", "F03.bmp", "F04.bmp"}, {}},
        {"window closed and a frame failing", [](ScriptedHost& h, QTemporaryDir& d) {
             h.closed = true;
             // A folder with the frame's name stands in the way of the file, which makes the save
             // fail whatever rights the user has.
             QDir(d.path()).mkdir("F02.bmp");
         },
         {"F01.bmp"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        ScriptedHost h;
        c.setup(h, dir);
        ui::RunAnimation(h.s, h.Host(), {4, 0, 0, dir.path()});
        EXPECT_EQ(Files(dir), c.files);  // folders in the way are not files
        if (c.message.isEmpty()) {
            EXPECT_TRUE(h.messages.empty());
        } else {
            ASSERT_EQ(h.messages.size(), 1u);
            // A prefix is enough, since a message may go on with details such as seconds.
            EXPECT_TRUE(h.messages[0].first.startsWith(c.message)) << h.messages[0].first.toStdString();
        }
        EXPECT_FALSE(h.s.animating);
    }
}

}  // namespace
}  // namespace veltrin

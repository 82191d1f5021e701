/*
 * Exercises the video dialog through its own widgets, from the fields to the files on disk. A
 * fixture draws a picture first, then each test opens the dialog, fills in settings, presses Start
 * and turns the event loop until the dive ends. What happened is read from the recorded messages,
 * the status label and the temporary folder, which also holds the work folder named after the
 * video plus ".parts". Answers to questions must be queued before Start is pressed, and progress
 * hooks let a test cancel at a known stage.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <atomic>

#include "Fakes.h"
#include "FileSizeLimit.h"
#include "MainWindowRig.h"
#include "texts/DiveTexts.h"
#include "texts/Texts.h"
#include "ui/main/FracWindow.h"
#include "ui/main/VideoDialog.h"
#include "video/WorkFolder.h"

namespace veltrin {
namespace {

using test::Find;

// The inode number tells a kept file from one written anew under the same name, which the path
// alone can't. It is 0 when stat fails, so a caller that needs the file must rule out 0 before
// comparing.
ino_t Inode(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The fixture has the same short name as the dialog it tests, so the dialog's type is written
// ui::VideoDialog throughout.
class VideoDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // The start folder is set before the dialog is opened, because the dialog proposes its
        // file name there.
        s.startDir = dir.path().toStdString();
        w.Draw();
        ASSERT_TRUE(s.renderStopped);
        // Tests count messages exactly, so whatever the first draw reported must not be among
        // them.
        f.messages.shown.clear();
    }
    // The dialog is looked up by object name after the action has run. The pointer is null if no
    // such child exists, and the helpers that take it don't check.
    ui::VideoDialog* Open() {
        Find<QAction>(w, "zoomVideo")->trigger();
        return w.findChild<ui::VideoDialog*>(QStringLiteral("VideoDialog"));
    }
    // A dive small enough for any machine: 32 x 18, 2 frames a second, one
    // sample, into a folder of PNG frames.
    ui::VideoDialog* OpenTiny() {
        ui::VideoDialog* d = Open();
        Find<QSpinBox>(d, "videoWidth")->setValue(32);
        Find<QSpinBox>(d, "videoHeight")->setValue(18);
        Find<QSpinBox>(d, "videoFps")->setValue(2);
        Find<QSpinBox>(d, "videoSamples")->setValue(1);
        auto* format = Find<QComboBox>(d, "videoFormat");
        // In Qt setCurrentIndex does not emit activated, which is kept for a choice by the user,
        // so the signal is emitted by hand. The file name is set after this, since a change of
        // format rewrites the name's ending.
        format->setCurrentIndex(3);
        emit format->activated(3);
        Find<QLineEdit>(d, "videoFile")->setText(Path("dive"));
        return d;
    }
    // Returns at once if nothing runs, and otherwise gives the dive up to 120 seconds. A failed
    // ASSERT here leaves only this helper, and the calling test goes on.
    void WaitEnd(ui::VideoDialog* d) {
        QElapsedTimer t;
        t.start();
        while (d->Running() && t.elapsed() < 120000) QApplication::processEvents(QEventLoop::AllEvents, 20);
        ASSERT_FALSE(d->Running());
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString Status(ui::VideoDialog* d) { return Find<QLabel>(d, "videoStatus")->text(); }

    // Declaration order matters: the folder is destroyed after the rig whose window works in it,
    // and the references below need the rig built first.
    QTemporaryDir dir;
    test::MainWindowRig rig;
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

TEST_F(VideoDialog, FieldsAndTheLineOfWhatTheDiveTakes) {
    ui::VideoDialog* d = Open();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->isVisible());
    auto* preset = Find<QComboBox>(d, "videoPreset");
    ASSERT_EQ(preset->count(), 5);
    EXPECT_EQ(preset->currentData().toSize(), QSize(1280, 720));
    EXPECT_EQ(Find<QSpinBox>(d, "videoWidth")->value(), 1280);
    // Entry 3 is the size 2160 high; the last of the five entries, index 4, stands for a size that
    // was typed.
    preset->setCurrentIndex(3);
    emit preset->activated(3);
    EXPECT_EQ(Find<QSpinBox>(d, "videoHeight")->value(), 2160);
    // A side typed is a typed size.
    Find<QSpinBox>(d, "videoWidth")->setValue(1000);
    EXPECT_EQ(preset->currentIndex(), 4);

    const QString before = Find<QLabel>(d, "videoSummary")->text();
    EXPECT_TRUE(before.contains(QStringLiteral("strips"))) << before.toStdString();
    // Twice the frame rate, twice the frames.
    Find<QSpinBox>(d, "videoFps")->setValue(30);
    const QString at30 = Find<QLabel>(d, "videoSummary")->text();
    Find<QSpinBox>(d, "videoFps")->setValue(60);
    EXPECT_NE(at30, Find<QLabel>(d, "videoSummary")->text());

    // The format's ending follows the format; a folder has none.
    auto* format = Find<QComboBox>(d, "videoFormat");
    auto* file = Find<QLineEdit>(d, "videoFile");
    // Each step starts from the name the step before left: Veltrin.mkv, Veltrin.webm, Veltrin,
    // Veltrin.mp4. Going from 3 to 0 checks that an ending comes back to a name that has none. The
    // first pair is spelled out to give the list its element type.
    for (const auto& [index, ending] : {std::pair{1, ".mkv"}, {2, ".webm"}, {3, ""}, {0, ".mp4"}}) {
        format->setCurrentIndex(index);
        emit format->activated(index);
        EXPECT_EQ(file->text(), Path("Veltrin") + QString::fromLatin1(ending));
    }
}

TEST_F(VideoDialog, BadSettingsAreSaidAndNothingStarts) {
    struct Case {
        const char* start;
        int width, fps;
        const char* why;
    };
    const Case cases[] = {
        {"two", 640, 60, texts::kVideoBadStart},
        {"0.5", 640, 60, texts::kDiveBadStart},  // not twice the target's radius
        {"2", 641, 60, texts::kDiveBadSize},     // odd
    };
    ui::VideoDialog* d = Open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start);
        f.messages.shown.clear();
        // One dialog serves all the cases, so each pass sets all three fields; otherwise the bad
        // value of one case would spoil the next.
        Find<QLineEdit>(d, "videoStart")->setText(QString::fromLatin1(c.start));
        Find<QSpinBox>(d, "videoWidth")->setValue(c.width);
        Find<QSpinBox>(d, "videoFps")->setValue(c.fps);
        // The reason already stands in the summary line before Start is pressed, and Start repeats
        // it in a message.
        EXPECT_TRUE(Find<QLabel>(d, "videoSummary")->text().contains(QString::fromUtf8(c.why)));
        Find<QPushButton>(d, "videoGo")->click();
        EXPECT_FALSE(d->Running());
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_TRUE(f.messages.shown[0].first.contains(QString::fromUtf8(c.why))) << f.messages.shown[0].first.toStdString();
    }
    // Not even a work folder may be left by a refused start.
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(VideoDialog, TinyDiveToPngFramesCompletes) {
    ui::VideoDialog* d = OpenTiny();
    Find<QPushButton>(d, "videoGo")->click();
    // The click returns while the dive is still going, so the locked state can be seen before the
    // wait.
    ASSERT_TRUE(d->Running());
    // The settings are locked and Close became Cancel.
    EXPECT_FALSE(Find<QPushButton>(d, "videoGo")->isEnabled());
    EXPECT_EQ(Find<QPushButton>(d, "videoCancel")->text(), QString::fromUtf8(texts::kExportCancel));
    WaitEnd(d);
    ASSERT_EQ(f.messages.shown.size(), 1u) << f.messages.shown[0].first.toStdString();
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Information);
    const QStringList frames = QDir(Path("dive")).entryList({QStringLiteral("frame-*.png")}, QDir::Files);
    ASSERT_GE(frames.size(), 2);
    // entryList sorts by name by default, so the front entry is the lowest frame number.
    const QImage first(QDir(Path("dive")).filePath(frames.front()));
    EXPECT_EQ(first.size(), QSize(32, 18));
    // The work folder goes once the video is whole; the preview shows a frame.
    EXPECT_FALSE(QFileInfo::exists(Path("dive.parts")));
    EXPECT_FALSE(Find<QLabel>(d, "videoPreview")->pixmap().isNull());
    EXPECT_EQ(Find<QPushButton>(d, "videoCancel")->text(), QString::fromUtf8(texts::kExportClose));
}

TEST_F(VideoDialog, CancelKeepsTheWorkAndStartResumes) {
    ui::VideoDialog* d = OpenTiny();
    // Cancelled once the first strip is in the work folder.
    d->SetProgressHook([d](const video::DiveProgress& p) {
        if (p.stage == video::DiveProgress::Stage::Strips && p.done >= 1) d->CancelVideo();
    });
    Find<QPushButton>(d, "videoGo")->click();
    WaitEnd(d);
    EXPECT_EQ(Status(d), QString::fromUtf8(texts::kVideoCancelled));
    // A cancel is the user's own wish, so it shows in the status line and raises no message box.
    EXPECT_TRUE(f.messages.shown.empty());
    const QString strip0 = QString::fromStdString(video::StripPath(Path("dive.parts").toStdString(), 0));
    ASSERT_TRUE(QFileInfo::exists(strip0));
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(video::PlanPath(Path("dive.parts").toStdString()))));
    // The cancel came during the strips, before the output folder was made.
    EXPECT_FALSE(QFileInfo::exists(Path("dive")));
    const ino_t kept = Inode(strip0);

    // The same settings resume: the strip made before is the same file.
    std::atomic<ino_t> seen{0};
    // This replaces the cancelling hook, which would otherwise stop the second run too. The inode
    // has to be read during the run, at the frames stage, because a completed dive removes its
    // work folder.
    d->SetProgressHook([&](const video::DiveProgress& p) {
        if (p.stage == video::DiveProgress::Stage::Frames && seen == 0) seen = Inode(strip0);
    });
    Find<QPushButton>(d, "videoGo")->click();
    WaitEnd(d);
    EXPECT_EQ(seen.load(), kept);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Information);
    EXPECT_FALSE(QDir(Path("dive")).isEmpty());
}

// Another dive's work in the folder: the user is asked, and Yes starts over.
TEST_F(VideoDialog, AnotherDivesWorkIsReplacedOnlyOnYes) {
    ui::VideoDialog* d = OpenTiny();
    d->SetProgressHook([d](const video::DiveProgress& p) {
        if (p.stage == video::DiveProgress::Stage::Strips && p.done >= 1) d->CancelVideo();
    });
    Find<QPushButton>(d, "videoGo")->click();
    WaitEnd(d);
    d->SetProgressHook(nullptr);
    const QString plan = QString::fromStdString(video::PlanPath(Path("dive.parts").toStdString()));
    const ino_t first = Inode(plan);
    // Without this check a missing plan would give 0 both times and the comparison below would
    // pass for nothing.
    ASSERT_NE(first, 0u);
    // A different start radius makes the settings disagree with the plan in the work folder, which
    // is what brings up the question.
    Find<QLineEdit>(d, "videoStart")->setText(QStringLiteral("4"));
    // No has to come first, since Yes discards the work whose survival the No pass checks. After
    // No nothing runs and WaitEnd returns immediately.
    for (const int answer : {texts::kResultNo, texts::kResultYes}) {
        f.messages.shown.clear();
        f.messages.answers.push_back(answer);
        Find<QPushButton>(d, "videoGo")->click();
        WaitEnd(d);
        ASSERT_GE(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
        // The text is compared without its last character, so the message may continue differently
        // from there.
        EXPECT_TRUE(f.messages.shown[0].first.startsWith(QString::fromUtf8(texts::kVideoOtherDive).chopped(1)));
        if (answer == texts::kResultNo) {
            EXPECT_EQ(f.messages.shown.size(), 1u);
            EXPECT_EQ(Inode(plan), first);  // the other dive's work is kept
        }
    }
    // These are the messages of the Yes pass alone: the question, then the completion.
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[1].second, texts::MessageStyle::Information);
    EXPECT_FALSE(QFileInfo::exists(Path("dive.parts")));
}

// Cancel while ffmpeg finishes the file ends it there: no video under the
// name, nothing of the encoder's beside it, the work kept.
TEST_F(VideoDialog, CancelWhileEncodingLeavesNoVideo) {
    ui::VideoDialog* d = OpenTiny();
    auto* format = Find<QComboBox>(d, "videoFormat");
    format->setCurrentIndex(1);
    emit format->activated(1);
    const QString path = Path("dive.mkv");
    Find<QLineEdit>(d, "videoFile")->setText(path);
    std::atomic<bool> encoding{false};
    d->SetProgressHook([&](const video::DiveProgress& p) {
        if (p.stage != video::DiveProgress::Stage::Encoding) return;
        encoding = true;
        d->CancelVideo();
    });
    Find<QPushButton>(d, "videoGo")->click();
    WaitEnd(d);
    // Shows that the cancel really fell in the encoding stage and not before it.
    EXPECT_TRUE(encoding.load());
    EXPECT_EQ(Status(d), QString::fromUtf8(texts::kVideoCancelled));
    EXPECT_TRUE(f.messages.shown.empty());
    // Hidden entries are listed too, so a temporary file with a leading dot would be noticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("dive.mkv.parts")});
}

// A full disk, as writes fail past a file size limit (in ffmpeg too): the
// work folder's first file, the PNG frames, the encoded video. Each is said
// in a critical message, nothing is under the video's name, and Start
// without the limit resumes to a whole video.
TEST_F(VideoDialog, AFullDiskIsSaidAndStartResumes) {
    struct Case {
        const char* name;
        int format;          // 1 .mkv, 3 a folder of frames
        // Without this the limit would already stop the work folder's files, and the run would
        // never get as far as the frames or the encoder.
        bool stripsFirst;    // every strip made (cancelled at the frames) before the disk fills
        rlim_t limit;
        const char* says;
    };
    // "File too large" is the system's text for EFBIG, the error of a write past the limit. In the
    // last case the encoder is what fails, so the dialog's own ffmpeg text is expected.
    const Case cases[] = {
        {"work", 3, false, 300, "File too large"},
        {"frames", 3, true, 300, "File too large"},
        {"video.mkv", 1, true, 2000, texts::kDiveFfmpegFailed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::VideoDialog* d = OpenTiny();
        auto* format = Find<QComboBox>(d, "videoFormat");
        format->setCurrentIndex(c.format);
        emit format->activated(c.format);
        const QString path = Path(c.name);
        Find<QLineEdit>(d, "videoFile")->setText(path);
        if (c.stripsFirst) {
            d->SetProgressHook([d](const video::DiveProgress& p) {
                if (p.stage == video::DiveProgress::Stage::Frames) d->CancelVideo();
            });
            Find<QPushButton>(d, "videoGo")->click();
            WaitEnd(d);
            d->SetProgressHook(nullptr);
            // An emptied folder also keeps the next Start from asking about existing frames, a
            // question that would upset the count of one message.
            QDir(path).removeRecursively();  // any frame made before the cancel
        }
        f.messages.shown.clear();
        {
            // The wait is inside the block so that the limit holds for the whole run and not just
            // for the click.
            const test::FileSizeLimit full(c.limit);
            Find<QPushButton>(d, "videoGo")->click();
            WaitEnd(d);
        }
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_TRUE(f.messages.shown[0].first.contains(QString::fromUtf8(c.says))) << f.messages.shown[0].first.toStdString();
        EXPECT_EQ(Status(d), QString::fromUtf8(texts::kVideoFailed));
        EXPECT_FALSE(QFileInfo(path).isFile());
        // Of PNG frames, only whole ones: no file half written.
        const QStringList left = QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // The first list has everything in the folder, the second only finished frame names, so a
        // leftover of any other name makes them differ. With no folder both are empty.
        EXPECT_EQ(left, QDir(path).entryList({QStringLiteral("frame-??????.png")}, QDir::Files)) << left.join(' ').toStdString();
        EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".parts")));

        f.messages.shown.clear();
        if (!left.isEmpty()) f.messages.answers.push_back(texts::kResultYes);  // into the frames' folder again
        Find<QPushButton>(d, "videoGo")->click();
        WaitEnd(d);
        ASSERT_FALSE(f.messages.shown.empty());
        // The last message is checked because a question about the frames' folder may come before
        // it.
        EXPECT_EQ(f.messages.shown.back().second, texts::MessageStyle::Information) << f.messages.shown.back().first.toStdString();
        EXPECT_TRUE(c.format == 3 ? !QDir(path).isEmpty() : QFileInfo(path).size() > 0);
        EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".parts")));
        // Closed so that the next case opens the dialog afresh.
        d->close();
    }
}

TEST_F(VideoDialog, AsksBeforeReplacingAVideo) {
    ui::VideoDialog* d = OpenTiny();  // a folder of frames, until a video's name is typed
    const QString path = Path("dive.mkv");
    Find<QLineEdit>(d, "videoFile")->setText(path);
    {
        // The inner block closes the file, so its content is on disk before Start looks at it.
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    f.messages.answers.push_back(texts::kResultNo);
    Find<QPushButton>(d, "videoGo")->click();
    // No wait is needed, since the question is asked and answered within the click.
    EXPECT_FALSE(d->Running());
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    EXPECT_FALSE(QFileInfo::exists(Path("dive.mkv.parts")));
    // OpenTiny chose index 3, so the typed .mkv ending has switched the format to 1, and answering
    // No leaves both format and name as they were.
    EXPECT_EQ(Find<QComboBox>(d, "videoFormat")->currentIndex(), 1);
    EXPECT_EQ(Find<QLineEdit>(d, "videoFile")->text(), path);
}

}  // namespace
}  // namespace veltrin

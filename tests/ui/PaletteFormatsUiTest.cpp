// The palette formats in both windows: Choose Palette, the viewer's Open and
// its Save As.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "../palette/FormatFixtures.h"
#include "Fakes.h"
#include "FileSizeLimit.h"
#include "PaletteFixtures.h"
#include "engine/Coloring.h"
#include "palette/PaletteFile.h"
#include "platform/QtServices.h"
#include "platform/Widgets.h"
#include "platform/Window.h"
#include "ui/main/FracWindow.h"
#include "ui/viewer/PalForm.h"
#include "ui/viewer/PictureBox.h"

namespace veltrin {
namespace {

using fixtures::Distinct;

// Fills the palette before a load; an entry that still holds this colour afterwards was not
// written.
constexpr PalEntry kMark{7, 77, 177};

// Passing the size keeps zero bytes inside the data. Built from the pointer alone, the array would
// end at the first zero, and the binary formats are full of them.
QByteArray Bytes(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }

// A folder for one test's files, removed with everything in it when this object ends.
struct Files {
    QTemporaryDir dir;
    QString Write(const QString& name, const std::string& bytes) {
        return test::WriteFile(QDir(dir.path()), name, Bytes(bytes));
    }
};

// Entries 1..256 of palette256: colors repeated in order.
void ExpectCycled(const Palette256& p, const fixtures::Colors& colors) {
    // Entry 0 is left to the caller. With 16 colours, entry 17 must equal colour (17 - 1) % 16 = 0
    // and entry 256 colour 15. colors must not be empty, or the remainder divides by zero.
    for (std::size_t i = 1; i <= 256; ++i) ASSERT_EQ(p[i], colors[(i - 1) % colors.size()]) << i;
}

// The layouts image programs write by default, as the 40-byte header and
// as OS/2, and the other formats, all give the colours the file holds.
TEST(PaletteFormats, ChoosePaletteLoadsEveryFormat) {
    const fixtures::Colors c256 = Distinct(256);
    const fixtures::Colors c16 = Distinct(16);
    // The first number given to BmpFile is the size of the bitmap's header: 40 for the common one,
    // 12 for OS/2 and 124 for the longest. The cases with 16 colours test that a short palette is
    // repeated to fill all 256 entries.
    const struct {
        const char* name;
        std::string bytes;
        fixtures::Colors colors;
    } cases[] = {
        {"v5.bmp", fixtures::BmpFile(c256, {124, 1, 256}), c256},
        {"bmp3.bmp", fixtures::BmpFile(c256, {40, 1, 256}), c256},
        {"os2.bmp", fixtures::BmpFile(c256, {12, 0, 0}), c256},
        {"sixteen.gpl", fixtures::GimpFile(c16), c16},
        {"fractint.map", fixtures::MapFile(c256), c256},
        {"microsoft.pal", fixtures::RiffFile(c16), c16},
    };
    Files files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Engine, fakes and window are new for each case, so no case can pass on colours an
        // earlier one loaded.
        EngineState s{};
        s.palette256.fill(kMark);
        test::FakeServices f;
        ui::FracWindow w{s, f.services()};
        f.dialogs.answers.push_back(files.Write(QString::fromUtf8(c.name), c.bytes));
        w.ChoosePalette();
        EXPECT_TRUE(f.messages.shown.empty()) << f.messages.Texts().join(QLatin1Char('|')).toStdString();
        // Entry 0 is not part of a loaded palette and must keep what it held.
        EXPECT_EQ(s.palette256[0], kMark);
        ExpectCycled(s.palette256, c.colors);
        EXPECT_EQ(f.busy.depth, 0);
    }
}

TEST(PaletteFormats, ChoosePaletteNamesARefusedFileAndKeepsThePalette) {
    Files files;
    const QString path = files.Write(QStringLiteral("bad.gpl"), "GIMP Palette\n1 2 3\n1 2 300\n");
    EngineState s{};
    s.palette256.fill(kMark);
    test::FakeServices f;
    ui::FracWindow w{s, f.services()};
    f.dialogs.answers.push_back(path);
    w.ChoosePalette();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, QStringLiteral("Not a valid GIMP palette:\r") +
                                             QDir::toNativeSeparators(path) +
                                             QStringLiteral("\rLine 3: a colour value is not a whole number from 0 to 255."));
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
    for (const PalEntry& e : s.palette256) ASSERT_EQ(e, kMark);
}

// Declared in the order they are needed: v is built from s and f, and the two pointers are looked
// up in v. The form owns both controls, and either pointer is null if it has no child of that
// name.
struct Viewer {
    EngineState s{};
    test::FakeServices f;
    ui::PalForm v{s, f.services()};
    Files files;
    QPushButton* saveAs = v.findChild<QPushButton*>(QStringLiteral("btnSaveAs"));
    QListWidget* list = v.findChild<QListWidget*>(QStringLiteral("colorsList"));

    Viewer() { v.show(); }
    void Open(const QString& path) {
        f.dialogs.answers.push_back(path);
        v.findChild<QPushButton*>(QStringLiteral("btnOpen"))->click();
    }
    // filterIndex plays the entry the user picks in the dialog's list of types, so it is set
    // before the click. A disabled button ignores click(), which would leave the answer queued for
    // the next dialog.
    void Save(const QString& path, int filterIndex = 0) {
        v.SaveDialog().filterIndex = filterIndex;
        f.dialogs.answers.push_back(path);
        saveAs->click();
    }
};

TEST(PaletteFormats, SaveAsSitsBesideOpenAndExitInFreeRoom) {
    Viewer x;
    ASSERT_NE(x.saveAs, nullptr);
    EXPECT_EQ(x.saveAs->text(), QStringLiteral("Save As\u2026"));
    EXPECT_EQ(x.saveAs->accessibleName(), x.saveAs->text());
    // In twips the button runs from 2040 to 2040 + 1095 = 3135, to the right of Open and Exit.
    EXPECT_EQ(x.saveAs->geometry(), platform::TwipsRect(&x.v, 2040, 120, 1095, 255));
    EXPECT_FALSE(x.saveAs->isEnabled());
    // Only direct children are compared, because geometry() is relative to the parent; controls
    // inside the About frame count from the frame's corner.
    for (QWidget* other : x.v.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (other == x.saveAs) continue;
        EXPECT_FALSE(other->geometry().intersects(x.saveAs->geometry())) << other->objectName().toStdString();
    }
    // The caption fits.
    EXPECT_LE(x.saveAs->fontMetrics().horizontalAdvance(x.saveAs->text()) + 8, x.saveAs->width());
}

TEST(PaletteFormats, ViewerShowsEveryFormatAndSaveAsFollowsWhatIsShown) {
    const fixtures::Colors c16 = Distinct(16);
    const fixtures::Colors c256 = Distinct(256);
    const struct {
        const char* name;
        std::string bytes;
        // Empty for os2.dib, whose expected colours are built in the loop. Its bytes are cut after
        // 14 + 12 bytes of headers and 16 colours of 3 bytes, then get 720 zeros. That is 240 more
        // black entries, a full table of 256.
        fixtures::Colors colors;
        // Where the first stripe starts, in twips: 1 for bitmaps and 0 for the other formats.
        int y0;
    } cases[] = {
        {"v5.bmp", fixtures::BmpFile(c256, {124, 0, 0}), c256, 1},
        {"os2.dib", fixtures::BmpFile(c16, {12, 0, 0}).substr(0, 26 + 48) + std::string(720, '\0'), {}, 1},
        {"riff.pal", fixtures::RiffFile(c16), c16, 0},
        {"gimp.gpl", fixtures::GimpFile(c16, "\r\n"), c16, 0},
        {"fractint.map", fixtures::MapFile(c256), c256, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer x;
        x.Open(x.files.Write(QString::fromUtf8(c.name), c.bytes));
        EXPECT_TRUE(x.f.messages.shown.empty()) << x.f.messages.Texts().join(QLatin1Char('|')).toStdString();
        fixtures::Colors expected = c.colors;
        if (expected.empty()) {  // 16 OS/2 colours, the rest of its table zero
            expected = c16;
            expected.resize(256, PalEntry{0, 0, 0});
        }
        // The list holds just the colours in the file, so 16 for riff.pal; repeating them to 256
        // is for saving and for the main window.
        ASSERT_EQ(x.list->count(), static_cast<int>(expected.size()));
        for (int k = 0; k < x.list->count(); ++k) {
            const PalEntry& e = expected[static_cast<std::size_t>(k)];
            ASSERT_EQ(x.list->item(k)->text(), QString::fromStdString(fixtures::Triple(e, ","))) << k;
        }
        // Stripe 1 painted from y0 + 20 twips, a click on it selects entry 1.
        const auto* stripes = x.v.findChild<ui::PictureBox*>(QStringLiteral("displayColors"));
        // y0 + 30 is the middle of stripe 1. At 15 twips per pixel, 31 / 15 and 30 / 15 both give
        // row 2, whose centre at 37.5 lies inside the stripe for either start.
        const int row = static_cast<int>((c.y0 + 30) / platform::TwipsPerPixelY(stripes));
        EXPECT_EQ(stripes->PixelAt(5, row), PackRGB(expected[1]));
        // 30 or 31 twips divided by 20 and rounded down is entry 1, so the click below selects the
        // second row.
        x.v.PointerOverStripes(30, c.y0 + 30);
        x.v.StripesClicked();
        EXPECT_EQ(x.list->currentRow(), 1);
        EXPECT_EQ(x.v.findChild<QLineEdit*>(QStringLiteral("rValue"))->text(), QString::number(expected[1].red));
        ASSERT_TRUE(x.saveAs->isEnabled());

        // Saved in every format, each reads back as the 256 colours the
        // main window takes from the file itself.
        Palette256 fromFile{};
        // Reads the source file without any window, giving the palette each saved copy is measured
        // against.
        StorePalette(ReadPalette(platform::LocalPath(QDir(x.files.dir.path()).filePath(QString::fromUtf8(c.name)))),
                     fromFile);
        // Each case has a Viewer with its own folder, so these names are new and no question about
        // replacing a file can come up.
        for (const char* saved : {"saved.pal", "saved.gpl", "saved.map"}) {
            SCOPED_TRACE(saved);
            const QString path = QDir(x.files.dir.path()).filePath(QString::fromUtf8(saved));
            x.Save(path);
            EXPECT_TRUE(x.f.messages.shown.empty()) << x.f.messages.Texts().join(QLatin1Char('|')).toStdString();
            const PaletteFile back = ReadPalette(platform::LocalPath(path));
            ASSERT_TRUE(back.result.Ok()) << back.result.error;
            // Saving writes 256 colours even when the list shows 16, so the short palette is
            // already repeated in the file.
            EXPECT_EQ(back.colors.size(), 256u);
            Palette256 again{};
            StorePalette(back, again);
            // Starts at 1, as entry 0 does not come from the file.
            for (std::size_t i = 1; i <= 256; ++i) ASSERT_EQ(again[i], fromFile[i]) << i;
        }
    }
}

TEST(PaletteFormats, SaveAsTakesTheFilterWhenTheNameHasNoEndingAndAsksBeforeReplacing) {
    Viewer x;
    x.Open(x.files.Write(QStringLiteral("gimp.gpl"), fixtures::GimpFile(Distinct(16))));
    const QString base = QDir(x.files.dir.path()).filePath(QStringLiteral("plain"));
    EXPECT_EQ(x.f.dialogs.seen.size(), 1u);

    // The two arrays and the filter index run in step: index 1 is .gpl and the GIMP format.
    const char* endings[] = {".pal", ".gpl", ".map"};
    const PaletteFormat formats[] = {PaletteFormat::Jasc, PaletteFormat::Gimp, PaletteFormat::Map};
    for (int i = 0; i < 3; ++i) {
        // The same name without an ending each time. The chosen filter makes it three different
        // files, so none of these saves meets an existing one.
        x.Save(base, i);
        const QString path = base + QLatin1String(endings[i]);
        const PaletteFile back = ReadPalette(platform::LocalPath(path));
        ASSERT_TRUE(back.result.Ok()) << path.toStdString();
        // Checks the format found in the file itself, so a right ending on the wrong contents
        // would fail.
        EXPECT_EQ(back.format, formats[i]);
    }
    const auto& seen = x.f.dialogs.seen.back();
    EXPECT_EQ(seen.mode, platform::DialogMode::Save);
    EXPECT_EQ(seen.state.filter,
              "Jasc Palette Files (*.pal)|*.pal|GIMP palette (*.gpl)|*.gpl|Fractint map (*.map)|*.map");
    EXPECT_TRUE(seen.state.addEnding);
    EXPECT_TRUE(x.f.messages.shown.empty());

    // plain.map exists now: No keeps it, Yes replaces it.
    QFile::remove(base + ".map");
    // These bytes are no valid palette, so it is plain afterwards whether the file was replaced.
    ASSERT_FALSE(x.files.Write(QStringLiteral("plain.map"), "kept").isEmpty());
    x.f.messages.answers = {texts::kResultNo};
    x.Save(base, 2);
    // The question is the only message: after No the save just stops, with no error.
    ASSERT_EQ(x.f.messages.shown.size(), 1u);
    EXPECT_EQ(x.f.messages.shown[0].first,
              QStringLiteral("This file already exists. Replace it?\r") + QDir::toNativeSeparators(base + ".map"));
    EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::YesNo);
    QFile kept(base + ".map");
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("kept"));
    // Closed before the next save, which replaces this file.
    kept.close();
    x.f.messages.answers = {texts::kResultYes};
    x.Save(base, 2);
    // The four old bytes could not be read as a map, which needs 256 colour lines, so reading it
    // now proves Yes wrote a palette.
    EXPECT_TRUE(ReadPalette(platform::LocalPath(base + ".map")).result.Ok());
}

TEST(PaletteFormats, FailedSaveNamesTheFileAndAFailedOpenDisablesSaveAs) {
    Viewer x;
    x.Open(x.files.Write(QStringLiteral("riff.pal"), fixtures::RiffFile(Distinct(8))));
    ASSERT_TRUE(x.saveAs->isEnabled());
    // The folder named missing is not created, so the file cannot be written there.
    const QString path = QDir(x.files.dir.path()).filePath(QStringLiteral("missing/saved.pal"));
    x.Save(path);
    ASSERT_EQ(x.f.messages.shown.size(), 1u);
    // Only the start is compared; the reason after the last line break is left open.
    EXPECT_TRUE(x.f.messages.shown[0].first.startsWith(QStringLiteral("The palette could not be saved:\r") +
                                                       QDir::toNativeSeparators(path) + QLatin1Char('\r')))
        << x.f.messages.shown[0].first.toStdString();
    EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
    EXPECT_EQ(x.f.busy.depth, 0);

    // A refused file clears the list, so there is nothing to save.
    x.f.messages.shown.clear();
    // One colour line where a map needs 256.
    x.Open(x.files.Write(QStringLiteral("bad.map"), "1 2 3\n"));
    ASSERT_EQ(x.f.messages.shown.size(), 1u);
    EXPECT_TRUE(x.f.messages.shown[0].first.startsWith(QStringLiteral("Not a valid Fractint map:\r")));
    EXPECT_TRUE(x.f.messages.shown[0].first.endsWith(QStringLiteral("\rIt has fewer than 256 colour lines.")));
    // The mark is for bitmaps only, so a refused map leaves it at 0.
    EXPECT_EQ(x.v.bitmapRejected, 0);
    EXPECT_EQ(x.list->count(), 0);
    EXPECT_FALSE(x.saveAs->isEnabled());

    // A bitmap whose table cannot be found is a rejected bitmap.
    x.Open(x.files.Write(QStringLiteral("bad.bmp"), fixtures::BmpFile(Distinct(256), {39, 0, 0})));
    // The header size of 39 makes the bitmap's table impossible to find. This is a failed read of
    // a bitmap, so the mark is set, unlike for the map above.
    EXPECT_EQ(x.v.bitmapRejected, 1);
    EXPECT_TRUE(x.f.messages.shown.back().first.startsWith(QStringLiteral("The colour table of this bitmap cannot be read:\r")));
}

// A disk that fills up during Save As: an existing palette stays as it was,
// a new name gets no file at all, and the message names the file and why.
TEST(PaletteFormats, SaveAsOnAFullDiskKeepsWhatWasThereAndSaysWhy) {
    Viewer x;
    x.Open(x.files.Write(QStringLiteral("gimp.gpl"), fixtures::GimpFile(Distinct(16))));
    const QByteArray old("old palette");
    const QDir dir(x.files.dir.path());
    x.files.Write(QStringLiteral("old.pal"), old.toStdString());
    x.files.Write(QStringLiteral("old.gpl"), old.toStdString());
    // A write beyond a file size limit fails with EFBIG, so this is the reason the message must
    // give.
    const QString reason = QString::fromLocal8Bit(std::strerror(EFBIG));
    for (const char* name : {"old.pal", "old.gpl", "new.map"}) {
        SCOPED_TRACE(name);
        x.f.messages.shown.clear();
        const QString path = dir.filePath(QString::fromUtf8(name));
        {
            // Even the shortest colour line, 0 0 0 and a line break, takes 6 bytes, and 256 of
            // them make 1536, so each format runs past 1024. The inner block ends the limit before
            // the checks, so it holds only during the save.
            test::FileSizeLimit limit(1024);  // far less than 256 colour lines
            x.Save(path);
        }
        // One message also for the two names that exist: a name that already has its ending brings
        // no question from the form, so the failure is all that is shown.
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        EXPECT_EQ(x.f.messages.shown[0].first,
                  QStringLiteral("The palette could not be saved:\r") + QDir::toNativeSeparators(path) + "\r" + reason);
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(x.f.busy.depth, 0);
    }
    for (const char* name : {"old.pal", "old.gpl"}) {
        QFile f(dir.filePath(QString::fromUtf8(name)));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << name;
    }
    // Hidden files are listed too, so a temporary file left behind by the failed save would show
    // here, as would an empty new.map.
    EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden, QDir::Name), QStringList({"gimp.gpl", "old.gpl", "old.pal"}));
}

// The real save dialog: the chosen entry gives a typed name its ending, and
// the question about an existing file is about the name with it.
TEST(PaletteFormats, RealSaveDialogAddsTheChosenEndingAndAsksAboutThatFile) {
    QTemporaryDir dir;
    platform::FileDialogState d;
    d.title = QString::fromUtf8(texts::kViewerSaveTitle);
    d.filter = QString::fromUtf8(texts::kViewerSaveFilter);
    d.initialDir = dir.path();
    // Asks the dialog service to give a name without an ending that of the chosen entry.
    d.addEnding = true;

    QStringList combo;
    QString question;
    bool answerNo = false;
    int ticks = 0;
    QTimer timer;
    timer.setInterval(20);
    // Show blocks until its dialog closes, so the test acts from this timer, which keeps firing
    // inside the dialog's own loop. Each tick looks at whichever modal window is on top and takes
    // the next step.
    QObject::connect(&timer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // ticks is not reset between the two dialogs, so both share the 250 ticks of 20 ms.
        // Rejecting the dialog makes Show return, and the test fails instead of hanging.
        if (++ticks > 250 && modal) {  // give up after about 5 s
            if (auto* dlg = qobject_cast<QDialog*>(modal)) dlg->reject();
            return;
        }
        // Looked for before the file dialog, because the question opens on top of it and is then
        // the active modal window.
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            question = box->text();
            box->button(QMessageBox::No)->click();
            answerNo = true;
            return;
        }
        auto* dlg = qobject_cast<QFileDialog*>(modal);
        if (!dlg) return;
        if (answerNo) {
            dlg->reject();  // kept the old file: the dialog is still up
            return;
        }
        // These are the object names inside Qt's own file dialog, so the service has to use that
        // one; a native dialog has no such children.
        auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
        // A tick can come round again before the queued accept has run, so the list is built
        // afresh each time.
        combo.clear();
        for (int i = 0; types && i < types->count(); ++i) combo << types->itemText(i);
        // As a user picks the entry: the box's own signal.
        types->setCurrentIndex(1);
        // setCurrentIndex does not send activated, which comes only from a user's choice, so the
        // signals are sent by hand.
        emit types->activated(1);
        emit types->textActivated(types->itemText(1));
        dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(QStringLiteral("plain"));
        // Queued, so a question it asks runs in the dialog's loop, not in this tick.
        QMetaObject::invokeMethod(dlg, "accept", Qt::QueuedConnection);
    });
    timer.start();
    platform::QtFileDialogService service;
    ASSERT_TRUE(service.Show(d, platform::DialogMode::Save, nullptr));
    // The typed name was plain; the ending comes from entry 1, the GIMP one.
    EXPECT_EQ(d.fileName, QDir(dir.path()).filePath(QStringLiteral("plain.gpl")));
    EXPECT_EQ(d.filterIndex, 1);
    EXPECT_EQ(combo.join(QLatin1Char('|')),
              QStringLiteral("Jasc Palette Files (*.pal)|GIMP palette (*.gpl)|Fractint map (*.map)"));

    // Now plain.gpl exists: typing "plain" again asks about it.
    test::WriteFile(QDir(dir.path()), QStringLiteral("plain.gpl"), "old");
    d.filterIndex = 1;
    // False because the timer answers No and then, finding the file dialog still open, rejects it.
    EXPECT_FALSE(service.Show(d, platform::DialogMode::Save, nullptr));
    // The question must name the file with its ending: plain alone does not exist, so asking about
    // that would miss the file being replaced.
    EXPECT_TRUE(question.contains(QStringLiteral("plain.gpl"))) << question.toStdString();
}

}  // namespace
}  // namespace veltrin

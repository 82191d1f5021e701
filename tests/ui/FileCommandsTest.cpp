/*
 * Runs the window's file commands (choosing a palette, saving a picture, viewing palettes) against
 * scripted services, and drives the real Qt file dialog once. A test queues its dialog answers
 * first, since the fake takes an empty queue as Cancel, then runs the command and checks the
 * recorded messages, the busy depth, the engine state and the files on disk. Messages left by a
 * preparing Draw are cleared before the command under test, so that a count of one refers to that
 * command alone. Files live in temporary folders, and the full-disk test mounts a small file
 * system over its folder.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QLineEdit>
#include <QListWidget>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <sys/resource.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/Coloring.h"
#include "Fakes.h"
#include "MainWindowRig.h"
#include "ui/main/FracWindow.h"
#include "engine/Kernels.h"
#include "ui/viewer/PalForm.h"
#include "ui/viewer/PictureBox.h"
#include "FileSizeLimit.h"
#include "PaletteFixtures.h"
#include "platform/QtServices.h"

namespace veltrin {
namespace {

using test::Colors;

// The order of the members matters: the window takes the engine state and pointers into the fakes,
// so it is built last and destroyed first.
struct Fixture {
    EngineState s{};
    test::FakeServices f;
    ui::FracWindow w{s, f.services()};
};

// The palette the engine uses: file colour k at index k + 1, index 0 black.
void ExpectPaletteFromFile(const EngineState& s, const Colors& c) {
    EXPECT_EQ(s.palette256[0], PalEntry{});
    // The shift by one means the table holds at least 257 entries: file colour 0 is at index 1 and
    // file colour 255 at index 256.
    for (int k = 0; k < 256; ++k) EXPECT_EQ(s.palette256[static_cast<std::size_t>(k) + 1], c[static_cast<std::size_t>(k)]) << k;
}

// Each case gets a fresh Fixture, so a palette loaded by one case can't hide a failure in the
// next.
TEST(ChoosePalette, ReaderChosenByTheLastThreeCharacters) {
    QTemporaryDir dir;
    const Colors colors = test::SampleColors();
    // The marks "BM" and "JASC-PAL" decide where a file has them; the
    // name decides for the others.
    enum Content { Bmp, Jasc, BmpNoMark, JascNoMark };
    struct Case {
        const char* name;
        Content content;
        const char* message;  // empty when the palette loads
    };
    // A mark wins over the name: "bitmap.pal" loads as a bitmap and "text.txt" as JASC. Without a
    // mark, ".pal" in any case means JASC and the rest means bitmap, which is why the same
    // unmarked bitmap loads as "nomark.txt" but is refused as "nomark.pal". The JASC mark is
    // case-sensitive: "jasc-pal" in "lower.txt" doesn't count.
    const Case cases[] = {
        {"sunset.PAL", Jasc, ""},
        {"sunset.pal", Jasc, ""},
        {"sunset.bmp", Bmp, ""},
        {"sunset.dib", Bmp, ""},
        {"sunset.txt", Bmp, ""},
        {"sunset", Bmp, ""},
        {"bitmap.pal", Bmp, ""},
        {"text.txt", Jasc, ""},
        {"text.PaL", Jasc, ""},
        {"nomark.txt", BmpNoMark, ""},
        {"nomark.pal", BmpNoMark, "Not a valid JASC palette !"},      // read as JASC
        {"lower.txt", JascNoMark, "Not a 8 bits palette (256 colors)."},  // read as BMP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture x;
        QByteArray bytes = c.content == Bmp || c.content == BmpNoMark ? test::BmpBytes(colors)
                                                                      : test::JascBytes(colors);
        // Only the two mark bytes are wiped; the rest stays a complete bitmap, so the bitmap
        // reader can still load it.
        if (c.content == BmpNoMark) bytes[0] = bytes[1] = '\0';
        if (c.content == JascNoMark) bytes = test::JascBytes(colors, "jasc-pal");
        const QString path = test::WriteFile(QDir(dir.path()), QString::fromUtf8(c.name), bytes);
        ASSERT_FALSE(path.isEmpty());
        const auto before = x.s.palette256;
        // Stays -1 if no message comes, so the later check for 0 proves both that the hook ran and
        // that the busy pointer had been restored before the message appeared.
        int depthAtMessage = -1;
        x.f.messages.onShow = [&](const QString&, texts::MessageStyle) { depthAtMessage = x.f.busy.depth; };
        x.f.dialogs.answers.push_back(path);

        x.w.ChoosePalette();

        EXPECT_EQ(x.w.SharedFileDialog().fileName, path);  // kept, rejected or not
        EXPECT_EQ(x.f.busy.depth, 0);
        EXPECT_EQ(x.f.busy.sets, 1);
        // An empty text means the palette must load without a message; otherwise there must be
        // exactly one message and an untouched palette.
        if (*c.message) {
            ASSERT_EQ(x.f.messages.shown.size(), 1u);
            EXPECT_EQ(x.f.messages.shown[0].first, c.message);
            EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
            EXPECT_EQ(depthAtMessage, 0);
            EXPECT_EQ(x.s.palette256, before);
        } else {
            EXPECT_TRUE(x.f.messages.shown.empty());
            ExpectPaletteFromFile(x.s, colors);
        }
    }
}

// No answers are queued, so both calls end as a cancel; the test looks only at the state each
// dialog was given.
TEST(ChoosePalette, DialogSetUpAndInitialFolder) {
    QTemporaryDir dir;
    Fixture x;
    // A name from an earlier use of the shared dialog must not be offered again; the check for an
    // empty name below relies on this value having been there.
    x.w.SharedFileDialog().fileName = QStringLiteral("left over");
    {
        test::CurrentDir cd(dir.path());
        x.w.ChoosePalette();  // no Palettes folder here: the shipped one
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("Palettes")));
    {
        test::CurrentDir cd(dir.path());
        x.w.ChoosePalette();
    }
    ASSERT_EQ(x.f.dialogs.seen.size(), 2u);
    for (const auto& seen : x.f.dialogs.seen) {
        EXPECT_EQ(seen.mode, platform::DialogMode::Open);
        EXPECT_EQ(seen.state.title, "Palette Files");
        EXPECT_EQ(seen.state.filter,
                  "Palette Files (*.dib,*.bmp, *.pal)|*.dib;*.bmp;*.pal|Other palettes (*.gpl *.map)|*.gpl;*.map|"
                  "All Files (*.*)|*.*");
        EXPECT_TRUE(seen.state.fileName.isEmpty());
    }
    // The first dialog was shown while the current folder had no Palettes folder, the second after
    // one was made, so the two entries show the fallback and the preferred folder.
    const QString shipped = x.f.dialogs.seen[0].state.initialDir;
    EXPECT_TRUE(QFileInfo(shipped).isDir()) << shipped.toStdString();
    EXPECT_TRUE(QFileInfo::exists(shipped + QStringLiteral("/fire.pal"))) << shipped.toStdString();
    EXPECT_EQ(x.f.dialogs.seen[1].state.initialDir, QDir(dir.path()).absoluteFilePath(QStringLiteral("Palettes")));
}

TEST(ChoosePalette, CancelEmptiesTheNameSoA256ColorDrawAsksForAPalette) {
    QTemporaryDir dir;
    Fixture x;
    const Colors colors = test::SampleColors();
    x.f.dialogs.answers.push_back(test::WriteFile(QDir(dir.path()), "a.bmp", test::BmpBytes(colors)));
    x.w.ChoosePalette();
    ASSERT_FALSE(x.w.SharedFileDialog().fileName.isEmpty());

    // The fake returns false here without touching the file name, so the name found empty
    // afterwards was emptied by the command itself.
    x.f.dialogs.answers.push_back(std::nullopt);
    x.w.ChoosePalette();
    EXPECT_TRUE(x.w.SharedFileDialog().fileName.isEmpty());
    EXPECT_EQ(x.f.busy.sets, 1);  // only the first, which loaded
    EXPECT_EQ(x.f.busy.depth, 0);
    ExpectPaletteFromFile(x.s, colors);  // a cancel changes nothing loaded

    // The 256-colour mode is what makes Draw look at the dialog's file name: the palette from the
    // first call is still loaded, yet the empty name brings up the request.
    test::Find<QRadioButton>(x.w, "Col256")->setChecked(true);
    x.w.Draw();
    ASSERT_FALSE(x.f.messages.shown.empty());
    EXPECT_EQ(x.f.messages.shown[0].first, "Please choose a palette.");
    EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Information);
}

TEST(ChoosePalette, UnreadableFilesAreNamedAndChangeNothing) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    ASSERT_TRUE(d.mkdir("folder.bmp"));
    ASSERT_TRUE(d.mkdir("folder.pal"));
    // Opening a pipe for reading blocks until something opens it for writing, and nothing does
    // here, so a command that tried it would hang the test.
    ASSERT_EQ(::mkfifo(d.filePath("pipe.bmp").toLocal8Bit().constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(d.filePath("pipe.pal").toLocal8Bit().constData(), 0600), 0);
    for (const char* name : {"missing.bmp", "missing.pal", "folder.bmp", "folder.pal", "pipe.bmp", "pipe.pal"}) {
        SCOPED_TRACE(name);
        Fixture x;
        // One entry gets a value of its own, so that a palette reset to its defaults would be
        // noticed as well as one overwritten from a file.
        x.s.palette256[5] = PalEntry{1, 2, 3};
        const auto before = x.s.palette256;
        const auto headerBefore = x.s.bmpInfoHeader.biBitCount;
        const QString path = d.filePath(QString::fromUtf8(name));
        x.f.dialogs.answers.push_back(path);
        x.w.ChoosePalette();  // must return: a pipe is never opened
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        // Only the start of the message is compared, up to and including the path; what follows
        // may differ between a missing file, a folder and a pipe.
        EXPECT_TRUE(x.f.messages.shown[0].first.startsWith("The file could not be read:\r" + QDir::toNativeSeparators(path)))
            << x.f.messages.shown[0].first.toStdString();
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(x.s.palette256, before);
        EXPECT_EQ(x.s.bmpInfoHeader.biBitCount, headerBefore);
        EXPECT_EQ(x.f.busy.depth, 0);
    }
}

// Recomputes the iteration count of the pixels and compares each with the colour the loaded file
// should give it.
TEST(ChoosePalette, A256ColorRenderUsesTheLoadedPalette) {
    QTemporaryDir dir;
    Fixture x;
    const Colors colors = test::SampleColors();
    x.f.dialogs.answers.push_back(test::WriteFile(QDir(dir.path()), "p.pal", test::JascBytes(colors)));
    test::Find<QRadioButton>(x.w, "Col256")->setChecked(true);
    test::Find<QPushButton>(x.w, "ChoosePal")->click();
    test::Find<QComboBox>(x.w, "Resolution")->setCurrentIndex(0);  // 64*64
    x.w.Draw();
    // The expected colours below rest on this limit: a point that reaches 256 iterations gives 256
    // % 256 = 0, which is black.
    ASSERT_EQ(x.s.maxIter, 256);
    const EngineState& s = x.s;
    const ui::RenderWindow* r = x.w.Render();
    ASSERT_EQ(r->SurfaceWidth(), 64);
    int inside = 0;
    // Row 0 and column 0 are left out of the comparison.
    for (int row = 1; row < s.resHeight; ++row) {
        // Spreads the rows evenly from yMin to yMax, both ends included: with a height of 64, row
        // 63 falls on yMax. The columns below work the same way.
        const double py = s.yMin + row * (s.yMax - s.yMin) / (s.resHeight - 1);
        for (int col = 1; col < s.resWidth; ++col) {
            const double px = s.xMin + col * (s.xMax - s.xMin) / (s.resWidth - 1);
            const int n = MandelbrotCount(px, py, s.maxIter) % 256;
            inside += n == 0;
            // Index n holds file colour n - 1: a count of 1 shows file colour 0 and a count of 255
            // shows file colour 254. File colour 255, at index 256, is never reached because of
            // the remainder.
            const std::uint32_t want = n == 0 ? 0u : PackRGB(colors[static_cast<std::size_t>(n - 1)]);
            // Stops at the first wrong pixel instead of reporting thousands of them.
            ASSERT_EQ(r->PixelAt(col, row), want) << col << "," << row;
        }
    }
    EXPECT_GT(inside, 0);  // index 0, black, was seen
}

TEST(SavePicture, RoundTripWithoutAddingAnExtension) {
    QTemporaryDir dir;
    Fixture x;
    test::Find<QComboBox>(x.w, "Resolution")->setCurrentIndex(0);
    x.w.Draw();
    // A save is refused while a render is active, so the render must have ended before the command
    // is tried.
    ASSERT_TRUE(x.s.renderStopped);
    x.f.messages.shown.clear();
    const QString path = QDir(dir.path()).filePath("picture");
    x.f.dialogs.answers.push_back(path);

    x.w.SavePicture();

    EXPECT_TRUE(x.f.messages.shown.empty());
    ASSERT_EQ(x.f.dialogs.seen.size(), 1u);
    const auto& seen = x.f.dialogs.seen[0];
    EXPECT_EQ(seen.mode, platform::DialogMode::Save);
    EXPECT_EQ(seen.state.title, "Palette Files");
    EXPECT_EQ(seen.state.filter, "Windows Bitmap (*.dib, *.bmp)|*.bmp;*.dib");
    EXPECT_TRUE(seen.state.fileName.isEmpty());
    EXPECT_EQ(seen.state.initialDir, QString::fromStdString(x.s.startDir));
    EXPECT_EQ(x.w.SharedFileDialog().fileName, path);  // satisfies the palette check afterwards
    EXPECT_EQ(x.f.busy.depth, 0);
    EXPECT_FALSE(QFileInfo::exists(path + ".bmp"));

    // The path has no extension to tell the format from, so it is named here.
    QImage saved(path, "BMP");
    const QImage& shown = x.w.Render()->Image();
    ASSERT_EQ(saved.size(), shown.size());
    // The mask drops the alpha byte, so only red, green and blue have to survive the round trip.
    for (int y = 0; y < shown.height(); ++y)
        for (int x0 = 0; x0 < shown.width(); ++x0) ASSERT_EQ(saved.pixel(x0, y) & 0xFFFFFF, shown.pixel(x0, y) & 0xFFFFFF);
}

// The refusal has to come first: no dialog is shown and the busy pointer is never set.
TEST(SavePicture, RefusedBeforeTheFirstRender) {
    Fixture x;
    x.w.SavePicture();
    ASSERT_EQ(x.f.messages.shown.size(), 1u);
    EXPECT_EQ(x.f.messages.shown[0].first, "Render is active or hasn't been ever launched.\rPlease retry.");
    EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
    EXPECT_TRUE(x.f.dialogs.seen.empty());
    EXPECT_EQ(x.f.busy.sets, 0);
}

// Nothing drawn yet is nothing to save, even once no render is running.
TEST(SavePicture, RefusedUntilARenderHasDrawn) {
    struct Case {
        const char* what;
        // Brings the window into a state where the render counts as stopped although nothing was
        // drawn.
        std::function<void(ui::FracWindow&)> before;
    };
    const Case cases[] = {
        {"Stop at start-up", [](ui::FracWindow& w) { test::Find<QPushButton>(w, "btnStop")->click(); }},
        {"a Draw refused by its field", [](ui::FracWindow& w) {
             // The text is no number, so Draw gives up before it renders.
             test::Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("many"));
             test::Find<QPushButton>(w, "btnDraw")->click();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        Fixture x;
        c.before(x.w);
        // Shows that the stopped flag alone must not be enough to allow a save.
        ASSERT_TRUE(x.s.renderStopped);
        x.f.messages.shown.clear();
        // A valid path is ready although no dialog is expected: if one came up after all, the
        // picture would be written and the folder would no longer be empty.
        x.f.dialogs.answers.push_back(QDir(dir.path()).filePath("picture.bmp"));
        test::Find<QAction>(x.w, "savPic")->trigger();
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        EXPECT_EQ(x.f.messages.shown[0].first, "Render is active or hasn't been ever launched.\rPlease retry.");
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_TRUE(x.f.dialogs.seen.empty());
        EXPECT_TRUE(QDir(dir.path()).isEmpty());
    }
}

TEST(SavePicture, AFailedSaveKeepsTheOldFileAndSaysSo) {
    QTemporaryDir dir;
    Fixture x;
    x.w.Draw();  // 256*256: far more than the limit below
    x.f.messages.shown.clear();
    // 500 bytes, well under the 4096 of the limit, with contents that can't be mistaken for a
    // bitmap.
    const QByteArray old(500, 'k');
    const QString existing = test::WriteFile(QDir(dir.path()), "old.bmp", old);
    const QString missingFolder = QDir(dir.path()).filePath("nowhere/pic.bmp");
    // Two ways to fail: the first path hits the size limit during the write, the second has no
    // folder to write into.
    for (const QString& path : {existing, missingFolder}) {
        SCOPED_TRACE(path.toStdString());
        x.f.messages.shown.clear();
        x.f.dialogs.answers.push_back(path);
        {
            // The limit lives only as long as this block, so it covers the save and not the checks
            // after it. The picture has 256 * 256 = 65536 pixels, which exceeds 4096 bytes even at
            // one byte each.
            test::FileSizeLimit limit(4096);
            x.w.SavePicture();
        }
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        EXPECT_TRUE(x.f.messages.shown[0].first.startsWith("The picture could not be saved:\r" +
                                                            QDir::toNativeSeparators(path)))
            << x.f.messages.shown[0].first.toStdString();
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(x.f.busy.depth, 0);
    }
    QFile f(existing);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.bmp"});  // no temporary left
}

// A folder where a file is expected gets the same words from every command
// that reads or writes one.
TEST(FileCommands, AFolderIsCalledAFolderEverywhere) {
    QTemporaryDir dir;
    const QDir d(dir.path());
    for (const char* name : {"folder.pal", "folder.png", "folder.bmp"}) ASSERT_TRUE(d.mkdir(name));
    Fixture x;
    // Save Picture is refused before the first render, so without this Draw its case would never
    // get to the folder.
    x.w.Draw();
    const QString folder = QStringLiteral("\rIt is a folder.");
    // The cases share one Fixture and capture it by reference, which is why the messages are
    // cleared before each run.
    const struct {
        const char* what;
        const char* name;
        std::function<void()> run;
    } cases[] = {
        {"Choose Palette", "folder.pal", [&] { x.w.ChoosePalette(); }},
        {"the viewer's Open", "folder.pal", [&] {
             x.w.ShowPaletteViewer();
             x.w.Viewer()->Open();
         }},
        {"Open Picture", "folder.png", [&] { test::Find<QAction>(x.w, "openPicture")->trigger(); }},
        {"Save Picture", "folder.bmp", [&] { x.w.SavePicture(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        x.f.messages.shown.clear();
        x.f.dialogs.answers.push_back(d.filePath(QString::fromUtf8(c.name)));
        c.run();
        // Lets pending events finish before the messages are counted.
        QApplication::processEvents();
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        // The commands begin their messages differently; the path and the reason at the end must
        // be the same.
        EXPECT_TRUE(x.f.messages.shown[0].first.endsWith(QDir::toNativeSeparators(d.filePath(c.name)) + folder))
            << x.f.messages.shown[0].first.toStdString();
    }
}

TEST(PaletteViewerCommand, OpensOneTopLevelViewerThatOutlivesTheMainWindow) {
    // The window gets a block of its own instead of a Fixture, so that it can be destroyed while
    // the test is still running and the viewer checked afterwards.
    EngineState s{};
    test::FakeServices f;
    // A QPointer turns null when its object is deleted, so it can be asked about the viewer after
    // the window is gone.
    QPointer<ui::PalForm> viewer;
    {
        ui::FracWindow w(s, f.services());
        w.show();
        test::Find<QAction>(w, "menuPalView")->trigger();
        viewer = w.Viewer();
        ASSERT_TRUE(viewer);
        EXPECT_EQ(viewer->parent(), nullptr);
        EXPECT_TRUE(viewer->isWindow());
        EXPECT_TRUE(viewer->isVisible());
        // Closing must only hide the viewer: the next command has to bring back the same object,
        // not a second one.
        viewer->close();
        w.ShowPaletteViewer();
        EXPECT_EQ(w.Viewer(), viewer.data());
        EXPECT_TRUE(viewer->isVisible());
        // Closing the main window isn't destroying it, so the viewer stays open here and goes only
        // at the end of the block.
        w.close();
        EXPECT_TRUE(viewer->isVisible());
    }
    EXPECT_TRUE(viewer.isNull());  // deleted with the main window
}

// Drives the real Qt dialog: the descriptions as written, the patterns
// deciding what is listed (case aside), and "*.*" listing every file.
TEST(QtFileDialog, ShowsDescriptionsAndFiltersByPatterns) {
    QTemporaryDir dir;
    for (const char* n : {"a.bmp", "b.PAL", "c.dib", "d.txt", "noext"}) test::WriteFile(QDir(dir.path()), n, "x");
    platform::FileDialogState d;
    d.title = QStringLiteral("Palette Files");
    d.filter = QString::fromUtf8("Palette Files (*.dib,*.bmp, *.pal)|*.dib;*.bmp;*.pal|All Files (*.*)|*.*");
    d.initialDir = dir.path();

    QStringList combo, firstListing, allListing;
    QString title;
    // 0 reads the title and the file types, 1 waits for the filtered listing and then switches the
    // filter, 2 waits for the full listing and cancels.
    int step = 0;
    QTimer timer;
    timer.setInterval(20);
    // Reads the names through the view's model, below the folder the view shows. They are sorted
    // so that the dialog's own order doesn't matter; a missing view gives an empty list.
    const auto listed = [](QFileDialog* dlg) {
        QStringList names;
        auto* view = dlg->findChild<QListView*>(QStringLiteral("listView"));
        if (!view) return names;
        const QModelIndex root = view->rootIndex();
        for (int i = 0; i < view->model()->rowCount(root); ++i) names << view->model()->index(i, 0, root).data().toString();
        names.sort();
        return names;
    };
    int ticks = 0;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // There is no modal widget until the dialog is up, so early ticks do nothing.
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg) return;
        if (++ticks > 250) {
            dlg->reject();  // give up after about 5 s
            return;
        }
        if (step == 0) {
            title = dlg->windowTitle();
            auto* types = dlg->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
            for (int i = 0; types && i < types->count(); ++i) combo << types->itemText(i);
            step = 1;
        } else if (step == 1) {
            firstListing = listed(dlg);
            // The dialog fills its listing in the background. Three of the five files match the
            // first filter, so fewer than three means it is too early to go on.
            if (firstListing.size() < 3) return;  // still loading
            dlg->selectNameFilter(dlg->nameFilters().value(1));
            step = 2;
        } else {
            allListing = listed(dlg);
            if (allListing.size() < 5) return;
            dlg->reject();
        }
    });
    // Show doesn't return until the dialog is closed, so the timer has to be running before it;
    // its ticks arrive through the dialog's own event loop.
    timer.start();
    platform::QtFileDialogService service;
    d.fileName = QStringLiteral("kept");
    EXPECT_FALSE(service.Show(d, platform::DialogMode::Open, nullptr));
    EXPECT_EQ(d.fileName, "kept");  // cancel leaves the name as it was
    EXPECT_EQ(title, "Palette Files");
    const auto joined = [](const QStringList& l) { return l.join(QLatin1Char('|')).toStdString(); };
    EXPECT_EQ(joined(combo), "Palette Files (*.dib,*.bmp, *.pal)|All Files (*.*)");
    EXPECT_EQ(joined(firstListing), "a.bmp|b.PAL|c.dib");
    EXPECT_EQ(joined(allListing), "a.bmp|b.PAL|c.dib|d.txt|noext");
}

// A small file system of the test's own, mounted over a folder in a mount
// namespace of this thread (and of the threads it starts), then filled up.
// Needs the right to make one; without it the test is skipped.
class FullFileSystem {
public:
    explicit FullFileSystem(const QString& folder) : path_(QFile::encodeName(folder)) {
        // The steps depend on their order: the thread gets its own mount namespace, the mounts in
        // it are made private so that nothing spreads to the rest of the system, and only then is
        // the small file system mounted. A failure at any step leaves mounted_ false.
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", path_.constData(), "tmpfs", 0, "size=256k") != 0) {
            return;
        }
        mounted_ = true;
    }
    ~FullFileSystem() {
        // MNT_DETACH takes the mount away at once even if a file on it is still open. The thread
        // stays in its new namespace.
        if (mounted_) umount2(path_.constData(), MNT_DETACH);
    }
    bool Mounted() const { return mounted_; }
    // Fills it but for a little room: a large write then stops half way.
    void Fill(qint64 room) {
        // Unbuffered, so that each write reports at once how much the file system really took.
        QFile filler(QString::fromLocal8Bit(path_ + "/filler"));
        ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
        const QByteArray block(4096, 'f');
        // Ends at the first short or failed write, which is the sign that the space is used up.
        while (filler.write(block) == block.size()) {
        }
        // Gives the room back by cutting the filler: with 8192, two blocks of 4096 become free.
        // The size never goes below zero, whatever room is asked for.
        ASSERT_TRUE(filler.resize(std::max<qint64>(0, filler.size() - room)));
    }

private:
    QByteArray path_;
    // Tells the destructor whether there is anything to unmount.
    bool mounted_ = false;
};

// A full disk is named as the reason, as for every other failed write; the
// old file stays as it was.
TEST(SavePicture, AFullDiskIsNamedAsTheReason) {
    QTemporaryDir dir;
    // Declared after the folder, so it is unmounted before the folder is removed.
    FullFileSystem disk(dir.path());
    if (!disk.Mounted()) GTEST_SKIP() << "no right to mount a small file system";
    const QByteArray old(500, 'k');
    // Both old files must be written before the fill. "Julia01.bmp" is the name the animation
    // gives its first frame here, so each command has an old file to replace.
    test::WriteFile(QDir(dir.path()), "old.bmp", old);
    test::WriteFile(QDir(dir.path()), "Julia01.bmp", old);
    disk.Fill(8192);  // far less than a picture of 256 * 256
    // Taken from the system instead of written out, because the wording can depend on the platform
    // and the locale.
    const QString reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
    for (const bool animation : {false, true}) {
        SCOPED_TRACE(animation ? "animation frame" : "Save Picture");
        Fixture x;
        // The animation writes its frames to the start folder, so this puts them on the full disk.
        x.s.startDir = dir.path().toStdString();
        test::Find<QLineEdit>(x.w, "mxIter")->setText(QStringLiteral("16"));
        test::Find<QLineEdit>(x.w, "nbFrames")->setText(QStringLiteral("1"));
        QString expected;
        if (animation) {
            x.w.CreateAnimation();
            expected = "The animation frame could not be saved, the animation ends:\r" +
                       QDir::toNativeSeparators(QDir(dir.path()).filePath("Julia01.bmp")) + "\r" + reason;
        } else {
            x.w.Draw();
            x.f.messages.shown.clear();
            const QString path = QDir(dir.path()).filePath("old.bmp");
            x.f.dialogs.answers.push_back(path);
            x.w.SavePicture();
            expected = "The picture could not be saved:\r" + QDir::toNativeSeparators(path) + "\r" + reason;
        }
        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        EXPECT_EQ(x.f.messages.shown[0].first, expected);
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
    }
    for (const char* name : {"old.bmp", "Julia01.bmp"}) {
        QFile f(QDir(dir.path()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), old) << name;
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({"Julia01.bmp", "filler", "old.bmp"}));  // no temporary left
}

// Every name the file system takes is written, up to its longest.
TEST(SavePicture, TheLongestFileNamesAreWritten) {
    QTemporaryDir dir;
    // The limit is asked of the file system holding the folder. A failed query gives -1, which the
    // check below stops before it is used as a length.
    const long longest = pathconf(QFile::encodeName(dir.path()).constData(), _PC_NAME_MAX);
    ASSERT_GT(longest, 20);
    // With a limit of 255 this is 251 letters and the four characters of ".bmp". The letters are
    // ASCII, so characters and bytes count the same.
    const QString pictureName = QString(static_cast<int>(longest) - 4, QLatin1Char('p')) + ".bmp";
    // With a limit of 255 this is 249 letters, and the six characters of "01.bmp" bring the
    // frame's name to exactly 255.
    const QString output(static_cast<int>(longest) - 6, QLatin1Char('j'));  // + "01.bmp"
    Fixture x;
    x.s.startDir = dir.path().toStdString();
    test::Find<QComboBox>(x.w, "Resolution")->setCurrentIndex(0);
    test::Find<QLineEdit>(x.w, "mxIter")->setText(QStringLiteral("16"));
    test::Find<QLineEdit>(x.w, "nbFrames")->setText(QStringLiteral("1"));
    test::Find<QLineEdit>(x.w, "inputOut")->setText(output);
    x.w.Draw();
    x.f.messages.shown.clear();
    x.f.dialogs.answers.push_back(QDir(dir.path()).filePath(pictureName));
    x.w.SavePicture();
    x.w.CreateAnimation();
    // A successful save is silent, so the only message is the one that ends the animation.
    ASSERT_EQ(x.f.messages.shown.size(), 1u) << x.f.messages.Texts().join("|").toStdString();
    EXPECT_TRUE(x.f.messages.shown[0].first.startsWith("Animation complete."));
    QStringList expected{output + "01.bmp", pictureName};
    expected.sort();
    // Hidden files are listed too, so a leftover temporary would show up even with a leading dot.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name), expected);
    for (const QString& name : expected) EXPECT_EQ(QImage(QDir(dir.path()).filePath(name)).size(), QSize(64, 64));
}

// Exit only hides the viewer; opened again it starts as it did the first time.
TEST(PaletteViewerCommand, OpenedAgainAfterExitStartsEmpty) {
    QTemporaryDir dir;
    Fixture x;
    x.w.ShowPaletteViewer();
    ui::PalForm* v = x.w.Viewer();
    x.f.dialogs.answers.push_back(test::WriteFile(QDir(dir.path()), "a.bmp", test::BmpBytes(test::SampleColors())));
    test::Find<QPushButton>(v, "btnOpen")->click();
    auto* list = test::Find<QListWidget>(v, "colorsList");
    ASSERT_EQ(list->count(), 256);
    // Selecting a colour and moving over the stripes fills the fields and pictures, so there is
    // something to reset when the viewer is opened again.
    list->setCurrentRow(1);
    v->PointerOverStripes(100, 30);
    test::Find<QPushButton>(v, "btnExit")->click();
    EXPECT_FALSE(v->isVisible());

    x.w.ShowPaletteViewer();
    ASSERT_EQ(x.w.Viewer(), v);
    EXPECT_TRUE(v->isVisible());
    // A viewer that was never used gives the pictures to compare with, so the test needs no fixed
    // idea of what an empty one looks like.
    const ui::PalForm fresh(x.s, x.f.services());
    // The list pointer from before the exit is still valid, because the viewer was hidden and not
    // rebuilt.
    EXPECT_EQ(list->count(), 0);
    for (const char* name : {"colorsList", "displayColors", "displayChoosenColor", "displayPreview", "lblPreview",
                             "lblRed", "lblGreen", "lblBlue", "rValue", "gValue", "bValue"}) {
        EXPECT_FALSE(test::Find<QWidget>(v, name)->isEnabled()) << name;
    }
    for (const char* name : {"rValue", "gValue", "bValue"}) {
        EXPECT_TRUE(test::Find<QLineEdit>(v, name)->text().isEmpty()) << name;
    }
    for (const char* name : {"displayColors", "displayChoosenColor", "displayPreview"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_EQ(v->findChild<ui::PictureBox*>(n)->Image(), fresh.findChild<ui::PictureBox*>(n)->Image()) << name;
    }
    EXPECT_EQ(v->hoverIndex, 0);
    // It still works as the first time.
    x.f.dialogs.answers.push_back(QDir(dir.path()).filePath("a.bmp"));
    test::Find<QPushButton>(v, "btnOpen")->click();
    EXPECT_EQ(list->count(), 256);
    EXPECT_TRUE(list->isEnabled());
}

}  // namespace
}  // namespace veltrin

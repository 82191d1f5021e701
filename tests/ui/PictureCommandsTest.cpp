#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QThread>
#include <array>
#include <cstring>
#include <memory>

#include "engine/View.h"
#include "EnginePicture.h"
#include "FileSizeLimit.h"
#include "engine/Kernels.h"
#include "Fakes.h"
#include "LocaleScope.h"
#include "MainWindowRig.h"
#include "picture/PictureFile.h"
#include "picture/PngParams.h"
#include "texts/Texts.h"
#include "ui/main/ExportDialog.h"
#include "ui/main/FracWindow.h"
#include "ui/main/ProgressPanel.h"

namespace veltrin {
namespace {

using test::Find;

class PictureCommands : public ::testing::Test {
protected:
    void SetUp() override {
        s.startDir = dir.path().toStdString();  // the window sets it from the current folder
        f.clock.step = 1.25;
    }

    void Choose(const char* option) { Find<QRadioButton>(w, option)->setChecked(true); }
    void Draw() {
        w.Draw();
        ASSERT_TRUE(s.renderStopped);
        f.messages.shown.clear();
    }
    ui::ExportDialog* OpenExport() {
        Find<QAction>(w, "exportPicture")->trigger();
        return w.findChild<ui::ExportDialog*>(QStringLiteral("ExportDialog"));
    }
    // Presses Export and lets the window's events run until it is over.
    void RunExport(ui::ExportDialog* d) {
        Find<QPushButton>(d, "exportGo")->click();
        WaitForTheEnd(d);
    }
    // However long a busy machine takes: a hang is the test's time-out.
    static void WaitForTheEnd(ui::ExportDialog* d) {
        while (d->Running()) QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    QString Path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir dir;
    test::MainWindowRig rig;
    EngineState& s = rig.s;
    test::FakeServices& f = rig.f;
    ui::FracWindow& w = rig.w;
};

TEST_F(PictureCommands, MenuComesAfterTheExistingItems) {
    const auto actions = w.menuBar()->actions();
    ASSERT_EQ(actions.size(), 5);  // the View menu follows
    EXPECT_EQ(actions[0]->objectName(), QStringLiteral("fileExit"));
    EXPECT_EQ(actions[1]->objectName(), QStringLiteral("savPic"));
    EXPECT_EQ(actions[2]->objectName(), QStringLiteral("menuPalView"));
    ASSERT_NE(actions[3]->menu(), nullptr);
    const auto items = actions[3]->menu()->actions();
    ASSERT_EQ(items.size(), 3);
    EXPECT_EQ(items[0]->text(), QString::fromUtf8(texts::kExportPicture));
    EXPECT_EQ(items[1]->text(), QString::fromUtf8(texts::kOpenPicture));
    EXPECT_EQ(items[2]->text(), QString::fromUtf8(texts::kZoomVideo));
}

TEST_F(PictureCommands, ExportBeforeAnyDrawSaysSo) {
    EXPECT_EQ(OpenExport(), nullptr);
    EXPECT_EQ(f.messages.Texts(), QStringList{QString::fromUtf8(texts::kDrawFirst)});
}

// At the window's size the export is the window's picture; row 0 and
// column 0, which the window leaves black, are computed too.
TEST_F(PictureCommands, ExportAtTheWindowSizeIsTheWindowsPicture) {
    struct Case {
        const char* kind;
        const char* mode;
        const char* format;
        FractalKind k;
        ColorMode m;
    };
    for (const Case c : {Case{"OptMandel", "ColTrueOpt", "PNG", FractalKind::MandelbrotSet, ColorMode::TrueColors},
                         Case{"OptJulia", "Col256", "BMP", FractalKind::JuliaSet, ColorMode::Colors256},
                         Case{"OptJulia", "Col16Fol", "PNG", FractalKind::JuliaSet, ColorMode::Colors16Folded}}) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.mode);
        Choose(c.kind);
        Choose(c.mode);
        for (int i = 0; i < 256; ++i) s.palette256[static_cast<std::size_t>(i) + 1] = {static_cast<std::uint8_t>(i), 9, static_cast<std::uint8_t>(255 - i)};
        w.SharedFileDialog().fileName = QStringLiteral("palette.bmp");
        Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
        Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("320*240"));
        Draw();
        ui::ExportDialog* d = OpenExport();
        ASSERT_NE(d, nullptr);
        Find<QComboBox>(d, "exportFormat")->setCurrentText(QString::fromUtf8(c.format));
        Find<QCheckBox>(d, "exportKeepAspect")->setChecked(false);
        Find<QSpinBox>(d, "exportWidth")->setValue(320);
        Find<QSpinBox>(d, "exportHeight")->setValue(240);
        const QString path =
            Path((std::string(c.kind) + c.mode + (std::strcmp(c.format, "PNG") == 0 ? ".png" : ".bmp")).c_str());
        Find<QLineEdit>(d, "exportFile")->setText(path);
        RunExport(d);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].first.left(static_cast<int>(std::strlen(texts::kExportComplete))),
                  QString::fromUtf8(texts::kExportComplete));
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Information);

        const QImage file(path);
        const QImage& shown = w.Render()->Image();
        ASSERT_EQ(file.size(), shown.size());
        int differing = 0;
        for (int y = 1; y < 240; ++y)
            for (int x = 1; x < 320; ++x) differing += test::Packed(file.pixel(x, y)) != w.Render()->PixelAt(x, y);
        EXPECT_EQ(differing, 0);
        // The edge: the same mapping at column 0 and row 0.
        const FractalKind kind = c.k;
        for (int i = 0; i < 320; ++i) {
            const double px = s.xMin + i * (s.xMax - s.xMin) / 319;
            const auto n = kind == FractalKind::JuliaSet ? JuliaCount(s.juliaCx, s.juliaCy, px, s.yMin, s.maxIter)
                                                         : MandelbrotCount(px, s.yMin, s.maxIter);
            EXPECT_EQ(test::Packed(file.pixel(i, 0)), PixelColor(Palettes::Of(s), c.m, n, s.maxIter)) << i;
        }
        f.messages.shown.clear();
    }
}

// Smooth Colors' density goes into the export with the picture, which is
// the window's picture at that density; Open Picture puts it back.
TEST_F(PictureCommands, TheDensityTravelsWithThePicture) {
    Choose("ColSmooth");
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("300"));
    Find<QLineEdit>(w, "Density")->setText(QStringLiteral("5"));
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QCheckBox>(d, "exportKeepAspect")->setChecked(false);
    Find<QSpinBox>(d, "exportWidth")->setValue(s.resWidth);
    Find<QSpinBox>(d, "exportHeight")->setValue(s.resHeight);
    const QString path = Path("smooth.png");
    Find<QLineEdit>(d, "exportFile")->setText(path);
    RunExport(d);
    const auto params = picture::ReadPngParamsFile(path.toStdString());
    ASSERT_TRUE(params.params) << params.error;
    EXPECT_EQ(params.params->density, 5);
    const QImage file(path);
    int differing = 0;
    for (int y = 1; y < file.height(); ++y)
        for (int x = 1; x < file.width(); ++x) differing += test::Packed(file.pixel(x, y)) != w.Render()->PixelAt(x, y);
    EXPECT_EQ(differing, 0);
    d->close();

    Find<QLineEdit>(w, "Density")->setText(QStringLiteral("16"));
    f.messages.shown.clear();
    f.dialogs.answers.push_back(path);
    Find<QAction>(w, "openPicture")->trigger();
    QApplication::processEvents();
    EXPECT_EQ(Find<QLineEdit>(w, "Density")->text(), QStringLiteral("5"));
    EXPECT_EQ(w.SmoothDensity(), 5);
    EXPECT_EQ(test::PixelsDiffering(w.Render()->Image(), test::EnginePicture(s, FractalKind::MandelbrotSet,
                                                                               ColorMode::SmoothColors, s.juliaCx,
                                                                               s.juliaCy, 5)),
              0);
}

TEST_F(PictureCommands, SizePresetsAspectAndFormat) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("320*200"));
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    auto* preset = Find<QComboBox>(d, "exportPreset");
    auto* width = Find<QSpinBox>(d, "exportWidth");
    auto* height = Find<QSpinBox>(d, "exportHeight");
    QStringList items;
    for (int i = 0; i < preset->count(); ++i) items << preset->itemText(i);
    EXPECT_EQ(items, (QStringList{QStringLiteral("\u00d72 (640 \u00d7 400)"), QStringLiteral("\u00d74 (1280 \u00d7 800)"),
                                  QStringLiteral("\u00d78 (2560 \u00d7 1600)"), QStringLiteral("1920 \u00d7 1080"),
                                  QStringLiteral("3840 \u00d7 2160"), QStringLiteral("7680 \u00d7 4320"),
                                  QString::fromUtf8(texts::kExportPresetFree)}));
    EXPECT_EQ(width->value(), 640);
    EXPECT_EQ(height->value(), 400);
    preset->setCurrentIndex(5);
    emit preset->activated(5);
    EXPECT_EQ(width->value(), 7680);
    EXPECT_EQ(height->value(), 4320);
    // A free width keeps the picture's aspect unless unlocked.
    width->setValue(1000);
    EXPECT_EQ(height->value(), 625);
    EXPECT_EQ(preset->currentIndex(), preset->count() - 1);
    Find<QCheckBox>(d, "exportKeepAspect")->setChecked(false);
    height->setValue(77);
    EXPECT_EQ(width->value(), 1000);

    auto* file = Find<QLineEdit>(d, "exportFile");
    EXPECT_EQ(file->text(), QDir(dir.path()).filePath(QStringLiteral("Veltrin.png")));
    auto* format = Find<QComboBox>(d, "exportFormat");
    format->setCurrentIndex(1);
    emit format->activated(1);
    EXPECT_EQ(file->text(), QDir(dir.path()).filePath(QStringLiteral("Veltrin.bmp")));
}

// The chosen format wins over the name: a picture's ending is replaced, any
// other name gets the format's ending, and the field shows what is written.
TEST_F(PictureCommands, TheChosenFormatWinsOverTheName) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("320*200"));
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    auto* format = Find<QComboBox>(d, "exportFormat");
    auto* file = Find<QLineEdit>(d, "exportFile");
    struct Case {
        int format;
        const char* typed;
        const char* written;
    };
    for (const Case c : {Case{1, "a.png", "a.bmp"}, Case{1, "b.dib", "b.dib"}, Case{0, "c.BMP", "c.png"},
                         Case{0, "d.jpg", "d.jpg.png"}, Case{1, "e", "e.bmp"}}) {
        SCOPED_TRACE(c.typed);
        format->setCurrentIndex(c.format);
        file->setText(Path(c.typed));
        RunExport(d);
        EXPECT_EQ(file->text(), Path(c.written));
        const QByteArray head = [&] {
            QFile written(Path(c.written));
            return written.open(QIODevice::ReadOnly) ? written.read(2) : QByteArray();
        }();
        EXPECT_EQ(head, c.format == 1 ? QByteArray("BM") : QByteArray("\x89P"));
    }
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 5);
}

TEST_F(PictureCommands, CancelLeavesAnExistingFileUntouched) {
    Draw();  // limit 2048, True Colors: a big export takes a while
    const QString path = Path("keep.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QComboBox>(d, "exportPreset")->setCurrentIndex(5);
    emit Find<QComboBox>(d, "exportPreset")->activated(5);
    Find<QLineEdit>(d, "exportFile")->setText(path);
    Find<QPushButton>(d, "exportGo")->click();
    ASSERT_TRUE(d->Running());
    // The window goes on handling events meanwhile.
    QApplication::processEvents();
    Find<QPushButton>(d, "exportCancel")->click();
    WaitForTheEnd(d);
    // Only the question before replacing the file, answered Yes.
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
    EXPECT_EQ(Find<QLabel>(d, "exportStatus")->text(), QString::fromUtf8(texts::kExportCancelled));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("keep.png")});
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

// While an export runs, the commands that draw wait for it: the View menu
// and Open Picture are refused, and come back when it is over.
TEST_F(PictureCommands, ViewCommandsAndOpenPictureWaitForARunningExport) {
    Draw();
    QAction* zoomOut = Find<QAction>(w, "viewZoomOut");
    ASSERT_TRUE(zoomOut->isEnabled());
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QComboBox>(d, "exportPreset")->setCurrentIndex(5);
    emit Find<QComboBox>(d, "exportPreset")->activated(5);
    Find<QLineEdit>(d, "exportFile")->setText(Path("big.png"));
    Find<QPushButton>(d, "exportGo")->click();
    ASSERT_TRUE(d->Running());
    EXPECT_FALSE(zoomOut->isEnabled());
    const auto view = std::array{s.xMin, s.xMax, s.yMin, s.yMax};
    f.dialogs.answers = {Path("any.png")};
    Find<QAction>(w, "openPicture")->trigger();
    QApplication::processEvents();  // the queued trigger
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, QString::fromUtf8(texts::kRenderActive));
    EXPECT_TRUE(f.dialogs.seen.empty());
    EXPECT_EQ(view, (std::array{s.xMin, s.xMax, s.yMin, s.yMax}));
    Find<QPushButton>(d, "exportCancel")->click();
    WaitForTheEnd(d);
    EXPECT_TRUE(zoomOut->isEnabled());
}

TEST_F(PictureCommands, OpenPictureRestoresTheViewAndTheNextZoomGoesOnFromIt) {
    const test::LocaleScope french(test::French());
    picture::PictureParams p;
    p.kind = FractalKind::JuliaSet;
    p.cx = 0.28500000000000003;
    p.cy = -0.0107;
    p.xMin = -0.3123456789012345;
    p.xMax = p.xMin + 3e-13;
    p.yMin = 0.1;
    p.yMax = 0.1 + 2e-13;
    p.limit = 300;
    p.mode = ColorMode::Colors256;
    picture::Palette pal{};
    for (std::size_t i = 0; i < 256; ++i) pal[i] = {static_cast<std::uint8_t>(i), 1, 2};
    p.palette = pal;
    p.width = 40;
    p.height = 30;
    const QString path = Path("view.png");
    ASSERT_TRUE(picture::ExportPicture(p, path.toStdString(), picture::PictureFormat::Png).Ok());

    f.dialogs.answers.push_back(path);
    Find<QAction>(w, "openPicture")->trigger();
    QApplication::processEvents();
    // Drawn as a zoom draws: the render reports its time.
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].first.startsWith(QString::fromUtf8(texts::kRenderComplete)));
    ASSERT_TRUE(s.renderStopped);
    EXPECT_TRUE(SameBits(s.xMin, p.xMin) && SameBits(s.xMax, p.xMax) && SameBits(s.yMin, p.yMin) &&
                SameBits(s.yMax, p.yMax) && SameBits(s.juliaCx, p.cx) && SameBits(s.juliaCy, p.cy));
    EXPECT_EQ(s.maxIter, 300);
    EXPECT_EQ(s.palette256[1], pal[0]);
    EXPECT_EQ(s.palette256[256], pal[255]);
    EXPECT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_TRUE(Find<QRadioButton>(w, "Col256")->isChecked());
    EXPECT_EQ(Find<QLineEdit>(w, "mxIter")->text(), QStringLiteral("300"));
    EXPECT_EQ(Find<QComboBox>(w, "CxInput")->currentText(), QStringLiteral("0,28500000000000003"));
    EXPECT_EQ(Find<QComboBox>(w, "CyInput")->currentText(), QStringLiteral("-0,0107"));
    // Drawn at the window's resolution.
    EXPECT_EQ(s.resWidth, 256);
    EXPECT_EQ(test::PixelsDiffering(w.Render()->Image(),
                                    test::EnginePicture(s, FractalKind::JuliaSet, ColorMode::Colors256, p.cx, p.cy)),
              0);

    // A zoom at the centre halves the restored view.
    const double cxView = p.xMin + 128.0 * (p.xMax - p.xMin) / 256, span = p.xMax - p.xMin;
    w.RenderMouseDown(1, 128, 128);
    w.RenderMouseUp(1, 128, 128);
    EXPECT_DOUBLE_EQ(s.xMin, cxView - span / 2 / 2);
    EXPECT_DOUBLE_EQ(s.xMax, cxView + span / 2 / 2);
    EXPECT_EQ(s.maxIter, 300);
    // Draw in 256 Colors needs no palette dialog: the picture gave one.
    f.messages.shown.clear();
    f.messages.answers.push_back(texts::kResultNo);  // keep the zoomed view
    w.Draw();
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[0].first, QString::fromUtf8(texts::kResetZoom));
    EXPECT_TRUE(f.messages.shown[1].first.startsWith(QString::fromUtf8(texts::kRenderComplete)));
}

// A picture whose limit the engine state's 16 bits cannot hold opens at that
// limit: the window draws the picture of the file's own limit, in 32-bit
// counts, as Export Picture and the command line do, not the one at 32767.
TEST_F(PictureCommands, OpenPictureDrawsAtThePicturesOwnLimit) {
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("128*128"));
    QImage at32767;
    for (const int limit : {32767, 40000}) {
        SCOPED_TRACE(limit);
        picture::PictureParams p;
        p.limit = limit;
        p.width = 40;
        p.height = 30;
        // Just right of the cusp at 0.25 the counts run into the thousands,
        // and banded colours are 15 n / L: the limit shows on most pixels.
        p.mode = ColorMode::Colors16Banded;
        p.xMin = 0.25, p.xMax = 0.2501, p.yMin = -5e-5, p.yMax = 5e-5;
        const QString path = Path("limit.png");
        ASSERT_TRUE(picture::ExportPicture(p, path.toStdString(), picture::PictureFormat::Png).Ok());
        f.messages.shown.clear();
        f.dialogs.answers.push_back(path);
        Find<QAction>(w, "openPicture")->trigger();
        QApplication::processEvents();
        ASSERT_TRUE(s.renderStopped);
        EXPECT_EQ(s.maxIter, 32767);
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_TRUE(f.messages.shown.back().first.startsWith(QString::fromUtf8(texts::kRenderComplete)));
        ReferenceView v{View::Of(s, FractalKind::MandelbrotSet), s.resWidth, s.resHeight};
        v.limit = limit;
        const QImage drawn = w.Render()->Image().copy();
        EXPECT_EQ(test::PixelsDiffering(drawn, test::ToQImage(ReferencePicture(v, Palettes::Of(s), p.mode))), 0);
        if (limit == 32767) at32767 = drawn;
        else EXPECT_GT(test::PixelsDiffering(drawn, at32767), 0) << "the limit must show";
        // An export of it keeps the picture's own limit.
        ui::ExportDialog* d = OpenExport();
        ASSERT_NE(d, nullptr);
        Find<QSpinBox>(d, "exportWidth")->setValue(40);  // small: a limit of 40000 takes long on two cores
        Find<QLineEdit>(d, "exportFile")->setText(Path("again.png"));
        RunExport(d);  // the second time it exists, and the fake says Yes
        const picture::ParseResult again = picture::ReadPngParamsFile(Path("again.png").toStdString());
        ASSERT_TRUE(again.params);
        EXPECT_EQ(again.params->limit, limit);
        d->close();
    }
}

TEST_F(PictureCommands, OpenPictureRefusesFilesItCannotUse) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();
    const EngineState before = s;
    QImage plain(8, 8, QImage::Format_RGB32);
    plain.fill(Qt::red);
    ASSERT_TRUE(plain.save(Path("plain.png"), "PNG"));
    picture::PictureParams p;
    p.width = 20;
    p.height = 20;
    ASSERT_TRUE(picture::ExportPicture(p, Path("cut.png").toStdString(), picture::PictureFormat::Png).Ok());
    QFile cut(Path("cut.png"));
    ASSERT_TRUE(cut.resize(cut.size() - 8));
    QFile text(Path("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture at all");
    text.close();
    struct Case {
        const char* name;
        const char* why;
    };
    for (const Case c : {Case{"plain.png", texts::kNoParams}, Case{"cut.png", texts::kPngTruncated},
                         Case{"text.png", texts::kNotPng}}) {
        SCOPED_TRACE(c.name);
        f.messages.shown.clear();
        f.dialogs.answers.push_back(Path(c.name));
        Find<QAction>(w, "openPicture")->trigger();
        QApplication::processEvents();
        ASSERT_EQ(f.messages.shown.size(), 1u);
        EXPECT_EQ(f.messages.shown[0].first, QString::fromUtf8(texts::kCannotOpenPicture) +
                                                 QDir::toNativeSeparators(Path(c.name)) + QLatin1Char('\r') +
                                                 QString::fromUtf8(c.why));
        EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(s.xMin, before.xMin);
        EXPECT_EQ(s.maxIter, before.maxIter);
        EXPECT_EQ(s.zoomReset, before.zoomReset);
        EXPECT_TRUE(Find<QRadioButton>(w, "OptMandel")->isChecked());
        EXPECT_EQ(Find<QLineEdit>(w, "mxIter")->text(), QStringLiteral("16"));
    }
}

// Export Picture asks before replacing a file, as Save Picture and the
// viewer do: on a typed name; a name the save dialog of Browse gave was asked
// about there.
TEST_F(PictureCommands, ExportAsksBeforeReplacingAFile) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();
    const QString path = Path("old.png");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QLineEdit>(d, "exportFile")->setText(path);
    f.messages.answers.push_back(texts::kResultNo);
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first,
              QString::fromUtf8(texts::kReplaceExport) + QDir::toNativeSeparators(path));
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
    old.close();

    f.messages.shown.clear();
    f.messages.answers.push_back(texts::kResultYes);
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 2u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);
    EXPECT_EQ(QImage(path).size(), QSize(512, 512));

    // Browse's save dialog asked already, for that one export: the next
    // Export on the same name, a later view perhaps, asks again.
    f.messages.shown.clear();
    f.dialogs.answers.push_back(path);
    Find<QPushButton>(d, "exportBrowse")->click();
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Information);
    f.messages.shown.clear();
    f.messages.answers.push_back(texts::kResultNo);
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::YesNo);

    // A folder is not offered for replacing: it is refused as everywhere.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.png")));
    f.messages.shown.clear();
    Find<QLineEdit>(d, "exportFile")->setText(Path("folder.png"));
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].first, QString::fromUtf8(texts::kCannotExport) +
                                             QDir::toNativeSeparators(Path("folder.png")) + QLatin1Char('\r') +
                                             QString::fromUtf8(texts::kIsFolder));
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
}

// Exports keep the window's pixel shape: the view is widened along one axis
// around its centre; a multiple of the window's size keeps its view exactly.
TEST_F(PictureCommands, ExportsKeepTheWindowsPixelShape) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();  // 256 x 256 of -1.5..0.5 x -1..1: square pixels
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    auto* preset = Find<QComboBox>(d, "exportPreset");
    auto* width = Find<QSpinBox>(d, "exportWidth");
    auto* height = Find<QSpinBox>(d, "exportHeight");
    auto* file = Find<QLineEdit>(d, "exportFile");
    auto exported = [&](const char* name) {
        file->setText(Path(name));
        RunExport(d);
        const auto r = picture::ReadPngParamsFile(Path(name).toStdString());
        EXPECT_TRUE(r.params) << name << ": " << r.error;
        return r.params.value_or(picture::PictureParams{});
    };
    auto shape = [](const picture::PictureParams& p) {
        return (p.xMax - p.xMin) / (p.width - 1) / ((p.yMax - p.yMin) / (p.height - 1));
    };

    preset->setCurrentIndex(3);
    emit preset->activated(3);
    const picture::PictureParams hd = exported("hd.png");
    EXPECT_EQ(hd.width, 1920);
    EXPECT_EQ(hd.height, 1080);
    EXPECT_NEAR(shape(hd), 1, 1e-12);
    EXPECT_DOUBLE_EQ(hd.xMin + hd.xMax, -1.0);  // widened around the centre, -0.5
    EXPECT_EQ(hd.yMin, -1.0);
    EXPECT_EQ(hd.yMax, 1.0);

    // Typed with the aspect kept: the other side follows, the view stays.
    width->setValue(300);
    EXPECT_EQ(height->value(), 300);
    const picture::PictureParams typed = exported("typed.png");
    EXPECT_EQ(typed.xMin, -1.5);
    EXPECT_EQ(typed.xMax, 0.5);
    EXPECT_EQ(typed.yMin, -1.0);

    // A multiple of a 320 x 200 window: its view exactly.
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("320*200"));
    Draw();
    d = OpenExport();
    preset->setCurrentIndex(1);
    emit preset->activated(1);
    const picture::PictureParams x4 = exported("x4.png");
    EXPECT_EQ(x4.width, 1280);
    EXPECT_EQ(x4.xMin, s.xMin);
    EXPECT_EQ(x4.xMax, s.xMax);
    EXPECT_EQ(x4.yMin, s.yMin);
    EXPECT_EQ(x4.yMax, s.yMax);
}

// A dialog left open follows the window: a Draw at another resolution makes
// its presets and size, and the next export draws the window's new view.
TEST_F(PictureCommands, AnOpenExportDialogFollowsTheWindow) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QComboBox>(w, "Resolution")->setCurrentText(QStringLiteral("320*240"));
    Draw();
    QApplication::processEvents();
    EXPECT_EQ(Find<QComboBox>(d, "exportPreset")->itemText(0), QStringLiteral("\u00d72 (640 \u00d7 480)"));
    EXPECT_EQ(Find<QSpinBox>(d, "exportWidth")->value(), 640);
    EXPECT_EQ(Find<QSpinBox>(d, "exportHeight")->value(), 480);
    // A zoom at the same resolution: the export draws the zoomed view.
    w.RenderMouseDown(1, 100, 100);
    w.RenderMouseUp(1, 100, 100);
    ASSERT_TRUE(s.renderStopped);
    Find<QLineEdit>(d, "exportFile")->setText(Path("zoomed.png"));
    RunExport(d);
    const auto r = picture::ReadPngParamsFile(Path("zoomed.png").toStdString());
    ASSERT_TRUE(r.params) << r.error;
    EXPECT_EQ(r.params->xMin, s.xMin);
    EXPECT_EQ(r.params->yMax, s.yMax);
}

// The worker's end reaches the dialog as a queued call, not by a poll: the
// posted events alone, without a timer, end the export.
TEST_F(PictureCommands, TheExportEndsByTheWorkersQueuedCall) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QLineEdit>(d, "exportFile")->setText(Path("q.png"));
    Find<QPushButton>(d, "exportGo")->click();
    ASSERT_TRUE(d->Running());
    while (d->Running()) {
        QCoreApplication::sendPostedEvents();
        QThread::msleep(2);
    }
    EXPECT_EQ(Find<QLabel>(d, "exportStatus")->text().left(6), QStringLiteral("Export"));
}

// What failed shows nothing like success: the bar back at 0%, the status says
// so, and the message names the file and the reason.
TEST_F(PictureCommands, AFailedExportShowsNoSuccess) {
    Draw();
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QComboBox>(d, "exportFormat")->setCurrentIndex(1);
    Find<QLineEdit>(d, "exportFile")->setText(Path("full.bmp"));
    {
        test::FileSizeLimit limit(4096);  // the BMP fails after a few rows, as on a full disk
        RunExport(d);
    }
    auto* progress = Find<ui::ProgressPanel>(d, "exportProgress");
    EXPECT_EQ(progress->Value(), 0);
    EXPECT_EQ(progress->Caption(), QString::fromUtf8(texts::kProgressStart));
    EXPECT_EQ(Find<QLabel>(d, "exportStatus")->text(), QString::fromUtf8(texts::kExportFailed));
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_EQ(f.messages.shown[0].second, texts::MessageStyle::Critical);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A view zoomed past what doubles tell apart is reported as the window's
// view, not as four numbers the user never typed.
TEST_F(PictureCommands, ACollapsedViewIsReportedAsTheWindowsView) {
    Find<QLineEdit>(w, "mxIter")->setText(QStringLiteral("16"));
    Draw();
    s.xMax = s.xMin;  // as after some twenty x8 zooms
    ui::ExportDialog* d = OpenExport();
    ASSERT_NE(d, nullptr);
    Find<QLineEdit>(d, "exportFile")->setText(Path("none.png"));
    RunExport(d);
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].first.endsWith(QString::fromUtf8(texts::kExportViewCollapsed)))
        << f.messages.shown[0].first.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
}

// A copy that another program resized and rewrote (here Qt's own PNG writer,
// which may compress the text) opens with its parameters at the window's
// resolution.
TEST_F(PictureCommands, OpenPictureOpensAResizedCopy) {
    picture::PictureParams p;
    p.kind = FractalKind::JuliaSet;
    p.limit = 100;
    p.width = 40;
    p.height = 30;
    ResetView(p);
    ASSERT_TRUE(picture::ExportPicture(p, Path("small.png").toStdString(), picture::PictureFormat::Png).Ok());
    QImage copy = QImage(Path("small.png")).scaled(80, 60);
    copy.setText(QString::fromUtf8(picture::kParamsKey), QString::fromStdString(picture::ToText(p)).replace(
                                                             QLatin1Char('\n'), QStringLiteral("\r\n")));
    ASSERT_TRUE(copy.save(Path("copy.png"), "PNG"));
    f.dialogs.answers.push_back(Path("copy.png"));
    Find<QAction>(w, "openPicture")->trigger();
    QApplication::processEvents();
    ASSERT_EQ(f.messages.shown.size(), 1u);
    EXPECT_TRUE(f.messages.shown[0].first.startsWith(QString::fromUtf8(texts::kRenderComplete)))
        << f.messages.shown[0].first.toStdString();
    EXPECT_TRUE(Find<QRadioButton>(w, "OptJulia")->isChecked());
    EXPECT_EQ(s.xMin, p.xMin);
    EXPECT_EQ(s.maxIter, 100);
    EXPECT_EQ(s.resWidth, 256);
}

}  // namespace
}  // namespace veltrin

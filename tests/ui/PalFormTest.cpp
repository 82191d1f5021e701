/*
 * Drives the palette viewer window through its own widgets, with fakes standing behind it for the
 * file dialog, messages, links and busy state. To load a file, a test writes it to a temporary
 * folder, queues its path as the dialog's answer and clicks Open. The form then fills the list,
 * paints the stripes and enables the controls that show colours. The checks read back widget text
 * and single pixels, along with what the fakes recorded. Stripe positions are given in twips and
 * turned into pixel rows at the screen's own scale. An answer must be queued before the click,
 * since the click runs the handler before it returns.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <cmath>
#include <string>

#include "engine/Coloring.h"
#include "Fakes.h"
#include "ui/viewer/PalForm.h"
#include "PaletteFixtures.h"
#include "ui/viewer/PictureBox.h"
#include "platform/Window.h"

namespace veltrin {
namespace {

using test::Colors;

// The member order matters: v is built from s and f, so both must come before it and outlive it.
// The folder and the files in it go when the Viewer ends, so each Viewer starts with an empty
// folder.
struct Viewer {
    EngineState s{};
    test::FakeServices f;
    ui::PalForm v{s, f.services()};
    QTemporaryDir dir;

    Viewer() { v.show(); }
    // Gives back the full path for OpenFile, or an empty string when the file could not be written
    // whole.
    QString Write(const char* name, const QByteArray& bytes) {
        return test::WriteFile(QDir(dir.path()), QString::fromUtf8(name), bytes);
    }
    // Goes through the button rather than calling the form, so the form's own wiring from Open to
    // the dialog is tested too.
    void OpenFile(const QString& path) {
        f.dialogs.answers.push_back(path);
        v.ui.openButton->click();
    }
    double Tpp() const { return platform::TwipsPerPixelY(v.ui.stripes); }
    // Rows whose centre lies in [top, end) twips.
    std::vector<int> Rows(double top, double end) const {
        // The centre decides which stripe a pixel row belongs to, because 20 twips need not be a
        // whole number of pixels. At 15 twips per pixel the centres are 7.5, 22.5, 37.5 and so on:
        // [1, 21) holds row 0 alone, and [21, 41) holds rows 1 and 2.
        std::vector<int> rows;
        for (int p = 0; p < v.ui.stripes->Image().height(); ++p) {
            const double c = (p + 0.5) * Tpp();
            if (c >= top && c < end) rows.push_back(p);
        }
        return rows;
    }
    void ExpectRows(double top, double end, std::uint32_t color) const {
        const auto rows = Rows(top, end);
        // Without this a range that holds no pixel row would pass with nothing compared. A failed
        // ASSERT here leaves only this helper; the calling test goes on.
        ASSERT_FALSE(rows.empty());
        for (int p : rows)
            for (int x = 0; x < v.ui.stripes->Image().width(); ++x)
                ASSERT_EQ(v.ui.stripes->PixelAt(x, p), color) << "row " << p << " x " << x;
    }
};

// The controls that stay disabled until a file has been opened. Open, Exit and the About frame are
// left out, as they do not depend on a file.
std::vector<QWidget*> Inspectors(const ui::PalForm& v) {
    return {v.ui.colorsList, v.ui.stripes, v.ui.chosenSwatch, v.ui.previewSwatch,
            v.ui.previewLabel, v.ui.redLabel, v.ui.greenLabel, v.ui.blueLabel, v.ui.redField, v.ui.greenField, v.ui.blueField};
}

void SendMouse(QWidget* w, QEvent::Type type, QPointF pos, Qt::MouseButton button = Qt::NoButton) {
    // Qt's buttons() gives the state after the event, so a press includes its button, while a
    // release or a plain move has none held.
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, pos, w->mapToGlobal(pos), button, held, Qt::NoModifier);
    // sendEvent delivers straight to the widget and returns when it has been handled, so the
    // result can be checked on the next line.
    QApplication::sendEvent(w, &e);
}

TEST(PalForm, WindowAndControlsAsLaidOut) {
    Viewer x;
    ui::PalForm& v = x.v;
    EXPECT_EQ(v.windowTitle(), "256 Colors Palette Viewer");
    EXPECT_EQ(v.size(), QSize(platform::TwipsToPixelsX(&v, 6255), platform::TwipsToPixelsY(&v, 5880)));
    // Equal smallest and largest sizes mean the window cannot be resized, which goes with the
    // missing maximize button.
    EXPECT_EQ(v.minimumSize(), v.maximumSize());
    EXPECT_FALSE(v.windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(v.parent(), nullptr);

    // The numbers in twips are x, y, width and height, not two corners.
    struct Named { QWidget* w; const char* name; const char* accessible; QRect twips; };
    const Named controls[] = {
        {v.ui.openButton, "btnOpen", "Open", {120, 120, 735, 255}},
        {v.ui.exitButton, "btnExit", "Exit", {1080, 120, 735, 255}},
        {v.ui.colorsList, "colorsList", "Palette colors", {120, 600, 2415, 4740}},
        {v.ui.stripes, "displayColors", "Palette colors", {2760, 600, 1215, 5190}},
        {v.ui.chosenSwatch, "displayChoosenColor", "Chosen color", {4200, 600, 1935, 1815}},
        {v.ui.redField, "rValue", "Red:", {5160, 2760, 975, 285}},
        {v.ui.greenField, "gValue", "Green:", {5160, 3240, 975, 285}},
        {v.ui.blueField, "bValue", "Blue:", {5160, 3720, 975, 285}},
        {v.ui.aboutFrame, "frmABout", "About", {4200, 4200, 1935, 1575}},
        {v.ui.previewLabel, "lblPreview", "Color Preview:", {120, 5520, 1170, 255}},
        {v.ui.previewSwatch, "displayPreview", "Color Preview:", {1320, 5520, 1215, 255}},
    };
    for (const Named& c : controls) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.w->objectName(), c.name);
        EXPECT_EQ(c.w->accessibleName(), c.accessible);
        // The expected rectangle goes through the same conversion as the form's layout units, so
        // the test does not depend on the screen's resolution.
        EXPECT_EQ(c.w->geometry(), platform::TwipsRect(&v, c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height()));
    }
    EXPECT_EQ(v.ui.openButton->text(), "Open");
    EXPECT_EQ(v.ui.exitButton->text(), "Exit");
    EXPECT_EQ(v.ui.redLabel->text(), "Red:");
    EXPECT_EQ(v.ui.greenLabel->text(), "Green:");
    EXPECT_EQ(v.ui.blueLabel->text(), "Blue:");
    EXPECT_EQ(v.ui.aboutFrame->title(), "About");
    EXPECT_EQ(v.ui.copyrightLabel->parentWidget(), v.ui.aboutFrame);
    EXPECT_EQ(v.ui.homePageLink->parentWidget(), v.ui.aboutFrame);
    EXPECT_TRUE(v.ui.redField->isReadOnly());
    EXPECT_EQ(v.ui.stripes->cursor().shape(), Qt::CrossCursor);
    EXPECT_EQ(v.ui.homePageLink->cursor().shape(), Qt::PointingHandCursor);
    // One image pixel for each widget pixel: Rows and ExpectRows count image rows and rely on this
    // when they convert to twips.
    EXPECT_EQ(v.ui.stripes->Image().size(), v.ui.stripes->size());
    EXPECT_EQ(v.ui.stripes->PixelAt(0, 0), PackRGB(192, 192, 192));
    for (QWidget* w : Inspectors(v)) EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();

    // Exit only has to hide the window. The form is a member of Viewer, so it is still there to be
    // asked afterwards.
    v.ui.exitButton->click();
    EXPECT_FALSE(v.isVisible());
}

TEST(PalForm, OpenBitmapListsPaintsAndEnables) {
    Viewer x;
    const Colors colors = test::SampleColors();
    // A copy taken before the load, to compare with at the end.
    const auto before = x.s.palette256;
    x.OpenFile(x.Write("sunset.bmp", test::BmpBytes(colors)));

    ASSERT_EQ(x.f.dialogs.seen.size(), 1u);
    const auto& seen = x.f.dialogs.seen[0];
    EXPECT_EQ(seen.mode, platform::DialogMode::Open);
    EXPECT_EQ(seen.state.title, "Open a 256 colors Palette file");
    EXPECT_EQ(seen.state.filter,
              "Bitmap files (*.dib, *.bmp)|*.bmp;*.dib|Jasc Palette Files (*.pal)|*.pal|"
              "Other palettes (*.gpl *.map)|*.gpl;*.map");
    // The dialog starts with no name filled in, and in a folder that exists.
    EXPECT_TRUE(seen.state.fileName.isEmpty());
    EXPECT_TRUE(QFileInfo(seen.state.initialDir).isDir());
    EXPECT_NE(x.v.Dialog().title, "Palette Files");  // its own dialog

    EXPECT_TRUE(x.f.messages.shown.empty());
    EXPECT_EQ(x.v.bitmapRejected, 0);
    ASSERT_EQ(x.v.ui.colorsList->count(), 256);
    EXPECT_EQ(x.v.ui.colorsList->item(0)->text(), "255,0,0");
    EXPECT_EQ(x.v.ui.colorsList->item(1)->text(), "0,200,10");
    // SampleColors gives entry 255 red 255, green 255 - 255 = 0 and blue (255 * 7 + 3) % 256 =
    // 252. A table read one byte or one entry off would not give this.
    EXPECT_EQ(x.v.ui.colorsList->item(255)->text().toStdString(), "255,0,252");
    // For a bitmap the stripes start at 1 twip and are 20 high, so entry k fills [1 + 20k, 21 +
    // 20k). Entry 255 ends at 5121, and the rest of the 5190 twips stays background grey.
    x.ExpectRows(1, 21, PackRGB(255, 0, 0));
    x.ExpectRows(21, 41, PackRGB(0, 200, 10));
    x.ExpectRows(5101, 5121, PackRGB(colors[255]));
    x.ExpectRows(5121, 5190, PackRGB(192, 192, 192));
    for (QWidget* w : Inspectors(x.v)) EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(x.s.bmpInfoHeader.biBitCount, 8);
    EXPECT_EQ(x.s.palette256, before);  // the engine's palettes are not touched
    EXPECT_EQ(x.f.busy.depth, 0);
    // Together with the depth of 0 this says the busy state was set once for the load and taken
    // back.
    EXPECT_EQ(x.f.busy.sets, 1);
}

TEST(PalForm, OpenJascPaintsFromZeroAndListsNumbersAsRead) {
    Viewer x;
    Colors colors = test::SampleColors();
    QByteArray text = test::JascBytes(colors);
    x.OpenFile(x.Write("sunset.pal", text));
    ASSERT_EQ(x.v.ui.colorsList->count(), 256);
    EXPECT_EQ(x.v.ui.colorsList->item(0)->text(), "255,0,0");
    // Unlike a bitmap's, these stripes start at 0, so entry 1 fills [20, 40) and not [21, 41).
    x.ExpectRows(0, 20, PackRGB(255, 0, 0));
    x.ExpectRows(20, 40, PackRGB(0, 200, 10));

    // Out-of-range numbers are listed as read and painted as the nearest byte;
    // an unreadable colour ends the list there, and Open still enables.
    Viewer y;
    // The header promises 256 colours, but the third line has a word in it. The two before it are
    // kept, and 7 8 9 after it is not picked up.
    const QByteArray odd("JASC-PAL\n0100\n256\n300 -5 12\n1 2 3\n4 five 6\n7 8 9\n");
    y.OpenFile(y.Write("odd.PAL", odd));
    EXPECT_TRUE(y.f.messages.shown.empty());
    ASSERT_EQ(y.v.ui.colorsList->count(), 2);
    EXPECT_EQ(y.v.ui.colorsList->item(0)->text(), "300,-5,12");
    // 300 is painted as 255 and -5 as 0, while the list text above keeps both numbers as they
    // were.
    y.ExpectRows(0, 20, PackRGB(255, 0, 12));
    y.ExpectRows(20, 40, PackRGB(1, 2, 3));
    y.ExpectRows(40, 60, PackRGB(192, 192, 192));
    for (QWidget* w : Inspectors(y.v)) EXPECT_TRUE(w->isEnabled());
    y.v.ui.colorsList->setCurrentRow(0);
    // Selecting a row shows the numbers as read in the fields, and only the swatch gets the
    // limited colour.
    EXPECT_EQ(y.v.ui.redField->text(), "300");
    EXPECT_EQ(y.v.ui.greenField->text(), "-5");
    EXPECT_EQ(y.v.ui.blueField->text(), "12");
    EXPECT_EQ(y.v.ui.chosenSwatch->PixelAt(5, 5), PackRGB(255, 0, 12));
}

TEST(PalForm, HoverPreviewsAndClickSelectsTheStripeUnderThePointer) {
    Viewer x;
    const Colors colors = test::SampleColors();
    x.OpenFile(x.Write("sunset.bmp", test::BmpBytes(colors)));
    QWidget* box = x.v.ui.stripes;

    // The position is in twips. The entry is y / 20 rounded down, here 45 / 20 = 2; the 1 twip
    // offset of a bitmap's stripes does not change that.
    x.v.PointerOverStripes(100, 45);
    EXPECT_EQ(x.v.hoverIndex, 2);

    // The same through the mouse: the pixel row that holds y = 45 twips.
    x.v.hoverIndex = 0;
    // At 15 twips per pixel this is pixel row 3, whose top edge is at 45 twips.
    const QPointF at(10, std::floor(45 / x.Tpp()));
    // hoverIndex was put back to 0 first, so the 2 below has to come from the mouse event and not
    // from the direct call.
    SendMouse(box, QEvent::MouseMove, at);
    EXPECT_EQ(x.v.hoverIndex, 2);
    const std::uint32_t third = PackRGB(colors[2]);
    EXPECT_EQ(x.v.ui.previewSwatch->PixelAt(0, 0), third);
    // Two opposite corners show the colour fills the whole swatch.
    EXPECT_EQ(x.v.ui.previewSwatch->PixelAt(x.v.ui.previewSwatch->width() - 1, x.v.ui.previewSwatch->height() - 1),
              third);

    SendMouse(box, QEvent::MouseButtonPress, at, Qt::LeftButton);
    SendMouse(box, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    EXPECT_EQ(x.v.ui.colorsList->currentRow(), 2);
    EXPECT_EQ(x.v.ui.redField->text(), "17");
    EXPECT_EQ(x.v.ui.greenField->text(), "34");
    EXPECT_EQ(x.v.ui.blueField->text(), "51");
    EXPECT_EQ(x.v.ui.chosenSwatch->PixelAt(0, 0), third);

    // Below the last stripe there is no entry: nothing is selected.
    x.v.PointerOverStripes(100, 5180);
    // 5180 / 20 = 259, beyond the last entry, 255. The index is kept as it is, so the click has to
    // check the range.
    EXPECT_EQ(x.v.hoverIndex, 259);
    // A click carries no position of its own; it acts on the index the last pointer move left.
    x.v.StripesClicked();
    EXPECT_EQ(x.v.ui.colorsList->currentRow(), 2);
}

TEST(PalForm, CancelLeavesTheWindowAsItWas) {
    Viewer x;
    x.OpenFile(x.Write("sunset.bmp", test::BmpBytes(test::SampleColors())));
    x.v.ui.colorsList->setCurrentRow(7);
    x.v.PointerOverStripes(10, 300);
    // These copies stay as they are when the form paints later, since a QImage detaches from its
    // copies before it is written to.
    const QImage colors = x.v.ui.stripes->Image(), preview = x.v.ui.previewSwatch->Image(),
                 chosen = x.v.ui.chosenSwatch->Image();
    const QString r = x.v.ui.redField->text();

    // An empty answer stands for the user cancelling the dialog.
    x.f.dialogs.answers.push_back(std::nullopt);
    x.v.ui.openButton->click();

    // The one set comes from the first load; a cancelled dialog must not start the busy state at
    // all.
    EXPECT_EQ(x.f.busy.sets, 1);
    EXPECT_EQ(x.v.ui.colorsList->count(), 256);
    EXPECT_EQ(x.v.ui.colorsList->currentRow(), 7);
    EXPECT_EQ(x.v.ui.stripes->Image(), colors);
    EXPECT_EQ(x.v.ui.previewSwatch->Image(), preview);
    EXPECT_EQ(x.v.ui.chosenSwatch->Image(), chosen);
    EXPECT_EQ(x.v.ui.redField->text(), r);
    for (QWidget* w : Inspectors(x.v)) EXPECT_TRUE(w->isEnabled());
    EXPECT_TRUE(x.f.messages.shown.empty());
}

TEST(PalForm, RejectedAndUnreadableFilesLeaveItClearedButWorking) {
    struct Case {
        const char* name;
        QByteArray bytes;
        bool folder;
        std::string message;  // a prefix for the unreadable ones
        std::int16_t rejected;
    };
    const Colors colors = test::SampleColors();
    // The cases mix two rules on letter case: .DIB is taken as a bitmap ending, but a jasc-pal
    // heading is refused. small.pal still has 256 colour lines, so it is the count of 16 in its
    // header that is refused.
    const Case cases[] = {
        {"deep.bmp", test::BmpBytes(colors, 24), false, "Not a 8 bits bitmap (256 colors).", 1},
        {"deep.DIB", test::BmpBytes(colors, 24), false, "Not a 8 bits bitmap (256 colors).", 1},
        {"lower.pal", test::JascBytes(colors, "jasc-pal"), false, "Not a valid JASC palette !", 0},
        {"small.pal", test::JascBytes(colors, "JASC-PAL", 16), false, "Not a 256 colors JASC palette !", 0},
        {"missing.bmp", {}, false, "The file could not be read:\r", 1},
        {"missing.pal", {}, false, "The file could not be read:\r", 0},
        {"folder.bmp", {}, true, "The file could not be read:\r", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Viewer x;
        x.OpenFile(x.Write("good.bmp", test::BmpBytes(colors)));
        x.v.ui.colorsList->setCurrentRow(3);
        x.f.messages.shown.clear();
        // -1 is a depth that no message would record, so it would show that the callback never
        // ran.
        int depthAtMessage = -1;
        // Records the busy depth at the moment the message appears. It must be 0 by then, so the
        // user does not answer a message under a busy state.
        x.f.messages.onShow = [&](const QString&, texts::MessageStyle) { depthAtMessage = x.f.busy.depth; };

        QString path = QDir(x.dir.path()).filePath(QString::fromUtf8(c.name));
        // A folder with a bitmap's name exists but cannot be read as a file. A case with neither
        // bytes nor a folder is left unwritten, so its path points at nothing.
        if (c.folder) {
            ASSERT_TRUE(QDir(x.dir.path()).mkdir(QString::fromUtf8(c.name)));
        }
        if (!c.bytes.isEmpty()) path = x.Write(c.name, c.bytes);
        x.OpenFile(path);

        ASSERT_EQ(x.f.messages.shown.size(), 1u);
        const std::string shown = x.f.messages.shown[0].first.toStdString();
        // rfind with position 0 can match only at the start, which makes this a prefix test.
        EXPECT_EQ(shown.rfind(c.message, 0), 0u) << shown;
        // A message ending in a line break goes on with the path, in the system's own separators;
        // the others are compared whole.
        if (c.message.back() == '\r') {
            EXPECT_NE(shown.find(QDir::toNativeSeparators(path).toStdString()), std::string::npos) << shown;
        } else {
            EXPECT_EQ(shown, c.message);
        }
        EXPECT_EQ(x.f.messages.shown[0].second, texts::MessageStyle::Critical);
        EXPECT_EQ(depthAtMessage, 0);
        EXPECT_EQ(x.f.busy.depth, 0);
        EXPECT_EQ(x.v.bitmapRejected, c.rejected);
        // A good file was on show with row 3 selected, so the empty list and field prove that a
        // failed load clears the old colours.
        EXPECT_EQ(x.v.ui.colorsList->count(), 0);
        EXPECT_TRUE(x.v.ui.redField->text().isEmpty());
        x.ExpectRows(0, 5190, PackRGB(192, 192, 192));
        for (QWidget* w : Inspectors(x.v)) EXPECT_TRUE(w->isEnabled());

        // Still working: the next good file loads.
        x.OpenFile(x.Write("again.pal", test::JascBytes(colors)));
        EXPECT_EQ(x.v.ui.colorsList->count(), 256);
        // A load that works takes back the mark a rejected bitmap left, even when the new file is
        // not a bitmap.
        EXPECT_EQ(x.v.bitmapRejected, 0);
    }
}

TEST(PalForm, AnyOtherEndingLoadsNothingButEnables) {
    Viewer x;
    // The bytes are a valid bitmap, so only the ending of the name can be why nothing loads.
    x.OpenFile(x.Write("sunset.txt", test::BmpBytes(test::SampleColors())));
    EXPECT_TRUE(x.f.messages.shown.empty());
    EXPECT_EQ(x.v.ui.colorsList->count(), 0);
    for (QWidget* w : Inspectors(x.v)) EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(x.f.busy.depth, 0);
}

TEST(PalForm, LinkTurnsRedWhilePressedAndOpensTheAddress) {
    Viewer x;
    QLabel* link = x.v.ui.homePageLink;
    EXPECT_TRUE(link->font().underline());
    // Asks the label again at each call, since its palette changes between press and release.
    const auto color = [&] { return link->palette().color(QPalette::WindowText); };
    EXPECT_EQ(color(), QColor(Qt::blue));
    const QPointF at(3, 3);
    SendMouse(link, QEvent::MouseButtonPress, at, Qt::LeftButton);
    EXPECT_EQ(color(), QColor(Qt::red));
    // The press only changes the colour; the address is opened by the release.
    EXPECT_TRUE(x.f.urls.opened.isEmpty());
    SendMouse(link, QEvent::MouseButtonRelease, at, Qt::LeftButton);
    EXPECT_EQ(color(), QColor(Qt::blue));
    ASSERT_EQ(x.f.urls.opened.size(), 1);
    // The tooltip shows the user the same address that will be opened, so the two must stay equal.
    EXPECT_EQ(x.f.urls.opened[0], link->toolTip());
    EXPECT_TRUE(x.f.urls.opened[0].startsWith("https://")) << x.f.urls.opened[0].toStdString();
    EXPECT_TRUE(x.f.messages.shown.empty());
}

}  // namespace
}  // namespace veltrin

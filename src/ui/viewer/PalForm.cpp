/*
 * Shows the colours of a palette file as a list and as painted stripes, and saves them in one of
 * three palette formats. Loading fills the list, shown_ and the stripes in the same order, so one
 * index serves all three. Moving over the stripes sets hoverIndex, a click makes it the current
 * row, and the text of that row fills the swatch and the three value fields. Saving works from
 * shown_, which holds the colours limited to bytes, and not from the list. Layout and stripe
 * positions are in twips and are converted to pixels for the screen.
 */
#include "ui/viewer/PalForm.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/Coloring.h"
#include "files/PendingFile.h"
#include "files/ScopeExit.h"
#include "palette/PaletteReaders.h"
#include "platform/PaletteDialogs.h"
#include "ui/viewer/PictureBox.h"
#include "texts/Texts.h"
#include "platform/Window.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::Named;
using platform::Place;
using platform::LocalPath;
using platform::T;
using platform::PaletteFault;
using platform::PalettesFolder;

namespace {

// Numbers outside a byte, which a JASC file may hold, paint as the nearest byte.
std::uint32_t Byte(int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); }

// The list text is also data: ShowSelectedColor splits it at the commas, so the two must change
// together. The numbers are not clamped here, so an entry of 300 reads 300 although it paints as
// 255.
QString Entry(int r, int g, int b) {
    return QString::number(r) + QLatin1Char(',') + QString::number(g) + QLatin1Char(',') + QString::number(b);
}

// The height of one stripe. 256 stripes take 5120 twips, which fits the 5190 given to the stripes
// box. Painting and hit testing both use it.
constexpr double kStripeTwips = 20;
const QColor kColorsBackground(192, 192, 192);
}  // namespace

namespace {
// A plain widget reports itself to screen readers as a panel; the viewer is a
// window of its own and says so.
QAccessibleInterface* ViewerAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(PalForm::staticMetaObject.className()) && object && object->isWidgetType()) {
        return new QAccessibleWidget(static_cast<QWidget*>(object), QAccessible::Window);
    }
    // Null leaves the object to the other accessibility factories.
    return nullptr;
}
}  // namespace

PalForm::PalForm(EngineState& state, platform::Services services, QWidget* parent)
    : QWidget(parent, platform::kFixedWindowFlags),
      state_(state),
      services_(services) {
    // The factory serves the whole process, so the static initializer installs it with the first
    // viewer only.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(ViewerAccessible);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName(QStringLiteral("PalForm"));
    setWindowTitle(T(texts::kViewerCaption));
    setAccessibleName(T(texts::kViewerCaption));
    setFont(platform::ProgramFont());
    setFixedSize(platform::TwipsToPixelsX(this, 6255), platform::TwipsToPixelsY(this, 5880));

    dialog_.title = T(texts::kViewerDialogTitle);

    // The order matters: the handlers attach to controls that must already exist, and centring
    // needs the size fixed above.
    CreateControls();
    ConnectHandlers();
    platform::CenterOnScreen(this);
}

PalForm::~PalForm() = default;

// Creates the controls at fixed places. Each has the form or the about frame as its parent, and Qt
// deletes it with that parent.
void PalForm::CreateControls() {
    ui.openButton = Named(new QPushButton(T(texts::kBtnOpen), this), "btnOpen", T(texts::kBtnOpen));
    Place(ui.openButton, 120, 120, 735, 255);
    ui.exitButton = Named(new QPushButton(T(texts::kBtnExit), this), "btnExit", T(texts::kBtnExit));
    Place(ui.exitButton, 1080, 120, 735, 255);
    // In the free room right of Exit, spaced as Exit is from Open.
    ui.saveAsButton = Named(new QPushButton(T(texts::kBtnSaveAs), this), "btnSaveAs", T(texts::kBtnSaveAs));
    Place(ui.saveAsButton, 2040, 120, 1095, 255);
    ui.saveAsButton->setEnabled(false);

    ui.colorsList = Named(new QListWidget(this), "colorsList", T(texts::kAccColors));
    Place(ui.colorsList, 120, 600, 2415, 4740);

    ui.stripes = Named(new PictureBox(kColorsBackground, this), "displayColors", T(texts::kAccColors));
    Place(ui.stripes, 2760, 600, 1215, 5190);
    ui.stripes->setCursor(Qt::CrossCursor);
    // Without tracking, Qt reports moves only while a button is held, and the preview has to
    // follow the bare pointer.
    ui.stripes->setMouseTracking(true);

    const QColor face = palette().color(QPalette::Window);
    ui.chosenSwatch = Named(new PictureBox(face, this), "displayChoosenColor", T(texts::kAccChosenColor));
    Place(ui.chosenSwatch, 4200, 600, 1935, 1815);

    // The four arrays are read with one index, so label, caption, field and row position must stay
    // in the same order. The loop stores each new widget through the pointer to its member.
    const std::array<std::pair<QLabel**, const char*>, 3> labels{
        {{&ui.redLabel, "lblRed"}, {&ui.greenLabel, "lblGreen"}, {&ui.blueLabel, "lblBlue"}}};
    const std::array<const char*, 3> captions{texts::kLblRed, texts::kLblGreen, texts::kLblBlue};
    const std::array<std::pair<QLineEdit**, const char*>, 3> values{
        {{&ui.redField, "rValue"}, {&ui.greenField, "gValue"}, {&ui.blueField, "bValue"}}};
    const std::array<double, 3> rows{2760, 3240, 3720};
    for (std::size_t i = 0; i < 3; ++i) {
        QLabel* l = Named(new QLabel(T(captions[i]), this), labels[i].second, T(captions[i]));
        QLineEdit* v = Named(new QLineEdit(this), values[i].second, T(captions[i]));
        v->setReadOnly(true);
        l->setBuddy(v);
        Place(l, 4200, rows[i], 900, 285);
        Place(v, 5160, rows[i], 975, 285);
        *labels[i].first = l;
        *values[i].first = v;
    }

    ui.aboutFrame = Named(new QGroupBox(T(texts::kFrmAbout), this), "frmABout", T(texts::kFrmAbout));
    Place(ui.aboutFrame, 4200, 4200, 1935, 1575);
    ui.copyrightLabel = Named(new QLabel(T(texts::kCopyright), ui.aboutFrame), "lblCopyright", T(texts::kCopyright));
    ui.copyrightLabel->setWordWrap(true);
    Place(ui.copyrightLabel, 120, 300, 1695, 735);
    ui.homePageLink = Named(new LinkLabel(T(texts::kEmailLabel), ui.aboutFrame), "lblEmail", T(texts::kEmailLabel));
    ui.homePageLink->setWordWrap(true);
    ui.homePageLink->setToolTip(QStringLiteral(VELTRIN_HOMEPAGE));
    Place(ui.homePageLink, 120, 1080, 1695, 375);

    ui.previewLabel = Named(new QLabel(T(texts::kLblPreview), this), "lblPreview", T(texts::kLblPreview));
    Place(ui.previewLabel, 120, 5520, 1170, 255);
    ui.previewSwatch = Named(new PictureBox(face, this), "displayPreview", T(texts::kLblPreview));
    Place(ui.previewSwatch, 1320, 5520, 1215, 255);

    // Comes after the Place calls, when the three boxes have their final sizes.
    for (PictureBox* p : {ui.stripes, ui.previewSwatch, ui.chosenSwatch}) p->ResizeSurface();

    EnableDisplays(false);  // until a file has been opened
}

void PalForm::ConnectHandlers() {
    connect(ui.openButton, &QPushButton::clicked, this, &PalForm::Open);
    connect(ui.exitButton, &QPushButton::clicked, this, &QWidget::close);
    connect(ui.saveAsButton, &QPushButton::clicked, this, &PalForm::SaveAs);
    // Row -1 means that no row is current, as after the list is cleared. Keyboard moves, clicks in
    // the list and setCurrentRow from a stripe click all arrive here.
    connect(ui.colorsList, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0) ShowSelectedColor();
    });
    ui.stripes->onMouseMove = [this](QPointF p) {
        // The point under the pointer is the centre of its pixel.
        const double x = (std::floor(p.x()) + 0.5) * platform::TwipsPerPixelX(ui.stripes);
        const double y = (std::floor(p.y()) + 0.5) * platform::TwipsPerPixelY(ui.stripes);
        PointerOverStripes(x, y);
    };
    ui.stripes->onClick = [this] { StripesClicked(); };
    ui.homePageLink->onClick = [this] { OpenHomePage(); };
}

int PalForm::Message(const QString& text, texts::MessageStyle style) {
    busy_.reset();  // a message box never shows the busy pointer
    return services_.messages->Show(text, style);
}

void PalForm::ClearDisplays() {
    ui.stripes->Clear();
    ui.previewSwatch->Clear();
    ui.chosenSwatch->Clear();
    ui.redField->clear();
    ui.greenField->clear();
    ui.blueField->clear();
    ui.colorsList->clear();
    // Emptied together with the list, so a load that fails afterwards leaves no old colours to
    // save.
    shown_.clear();
    ui.saveAsButton->setEnabled(false);
}

void PalForm::EnableDisplays(bool enabled) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.colorsList, ui.stripes, ui.chosenSwatch, ui.previewSwatch, ui.previewLabel, ui.redLabel,
             ui.greenLabel, ui.blueLabel, ui.redField, ui.greenField, ui.blueField}) {
        w->setEnabled(enabled);
    }
    // The button follows shown_ and not the argument: displays that are enabled but hold no
    // colours offer nothing to save.
    ui.saveAsButton->setEnabled(!shown_.empty());
}

// Returns to the state before a file was opened, with no stripe under the pointer remembered.
void PalForm::Reset() {
    ClearDisplays();
    EnableDisplays(false);
    hoverIndex = 0;
    bitmapRejected = 0;
}

void PalForm::Open() {
    bitmapRejected = 0;
    dialog_.filter = T(texts::kViewerFilter);
    dialog_.fileName.clear();
    dialog_.initialDir = PalettesFolder(T(texts::kViewerInitialFolder));
    dialog_.title = T(texts::kViewerDialogTitle);
    // Cancelling leaves the palette on show as it was, because the displays are cleared only
    // further down.
    if (!services_.dialogs->Show(dialog_, platform::DialogMode::Open, this)) return;

    busy_.emplace(*services_.busy);
    // Ends the busy pointer on every way out, the early return included. If Message has already
    // reset it, this second reset does nothing.
    const files::ScopeExit release([this] { busy_.reset(); });

    ClearDisplays();
    const QString name = dialog_.fileName;
    // A name with none of the palette endings loads nothing, whatever it holds.
    if (HasPaletteEnding(LocalPath(name))) {
        const PaletteFile file = ReadPalette(LocalPath(name));
        // Stored before the result is checked, so a bitmap that is then refused still leaves its
        // headers in the engine state, provided they were read.
        if (file.headersRead) {
            state_.bmpFileHeader = file.fileHeader;
            state_.bmpInfoHeader = file.infoHeader;
        }
        if (!file.result.Ok()) {
            // Stays 0 for the other formats, even when they fail to load.
            if (file.format == PaletteFormat::Bmp) bitmapRejected = 1;
            const bool not8Bit = file.result.status == PaletteStatus::RejectedNot8Bit;
            Message(not8Bit ? T(texts::kNot8BitBitmap) : PaletteFault(file.result, name), texts::MessageStyle::Critical);
            return;
        }
        ShowColors(file, file.format == PaletteFormat::Bmp ? 1 : 0);
    }
    EnableDisplays();
}

// Each colour goes to the same index in the list, in shown_ and among the stripes, which is what
// lets hoverIndex be used as a list row. The list gets the numbers from the file, the other two
// the clamped bytes.
void PalForm::ShowColors(const PaletteFile& file, int y0Twips) {
    shown_.clear();
    for (std::size_t k = 0; k < file.colors.size(); ++k) {
        const FileColor& c = file.colors[k];
        const int i = static_cast<int>(k);
        ui.colorsList->insertItem(i, Entry(c.red, c.green, c.blue));
        const PalEntry painted{static_cast<std::uint8_t>(Byte(c.red)), static_cast<std::uint8_t>(Byte(c.green)),
                               static_cast<std::uint8_t>(Byte(c.blue))};
        shown_.push_back(painted);
        PaintStripe(i, y0Twips, PackRGB(painted));
    }
}

void PalForm::SaveAs() {
    // Also protects the remainder by shown_.size() below, which would divide by zero.
    if (shown_.empty()) return;
    saveDialog_.title = T(texts::kViewerSaveTitle);
    saveDialog_.filter = T(texts::kViewerSaveFilter);
    saveDialog_.fileName.clear();
    // The palettes folder, unless it is the read-only one shipped with the program.
    const QString palettes = PalettesFolder(T(texts::kViewerInitialFolder));
    saveDialog_.initialDir = QFileInfo(palettes).isWritable() ? palettes : QDir::currentPath();
    saveDialog_.addEnding = true;
    if (!services_.dialogs->Show(saveDialog_, platform::DialogMode::Save, this)) return;

    // The filter entries in the order of kViewerSaveFilter.
    static constexpr std::array<std::pair<PaletteFormat, const char*>, 3> kFormats{
        {{PaletteFormat::Jasc, ".pal"}, {PaletteFormat::Gimp, ".gpl"}, {PaletteFormat::Map, ".map"}}};
    QString name = saveDialog_.fileName;
    // Case is ignored: "Sea.GPL" is saved as Gimp even when the first filter entry is selected.
    const auto typed = std::find_if(kFormats.begin(), kFormats.end(), [&name](const auto& f) {
        return name.endsWith(QLatin1String(f.second), Qt::CaseInsensitive);
    });
    // An ending the user typed wins over the filter.
    const std::size_t chosen = typed != kFormats.end()
                                   ? static_cast<std::size_t>(typed - kFormats.begin())
                                   : static_cast<std::size_t>(std::clamp(saveDialog_.filterIndex, 0, 2));
    // An ending outside the table is kept and the chosen one added: "Sea.txt" with filter index 1
    // becomes "Sea.txt.gpl". An index out of range was clamped to the nearest entry.
    if (typed == kFormats.end()) {
        name += QLatin1String(kFormats[chosen].second);
        // The dialog asked about the name it returned, not this one.
        if (QFileInfo::exists(name) &&
            Message(platform::FileFault(texts::kReplacePalette, name, {}), texts::MessageStyle::YesNo) !=
                texts::kResultYes) {
            // Any answer but Yes drops the save before a file is opened.
            return;
        }
    }

    // Always 256 colours: fewer shown are repeated in order, as a loaded
    // palette of fewer colours fills the 256.
    std::vector<PalEntry> colors(256);
    // With 16 colours shown, entry 20 takes colour 4. Colours past the first 256 are not saved.
    for (std::size_t k = 0; k < colors.size(); ++k) colors[k] = shown_[k % shown_.size()];
    const std::string text =
        FormatPalette(kFormats[chosen].first, colors, QFileInfo(name).completeBaseName().toStdString());

    // The program's one safe write: a failed save leaves what was there,
    // and no file at all for a new name.
    bool saved = false;
    // Declared outside the block, because its error text is still needed after the write.
    files::PendingFile out;
    {
        // This guard is separate from busy_, which is all that Message resets, so it has to end
        // with the block before a failure is reported.
        platform::BusyGuard busy(*services_.busy);
        // Each step runs only if the one before succeeded, so a failed write is never committed.
        saved = out.Open(LocalPath(name)) && out.Write(text.data(), text.size()) && out.Commit();
    }
    if (!saved) {
        Message(platform::FileFault(texts::kCannotSavePalette, name, QString::fromLocal8Bit(out.Error())),
                texts::MessageStyle::Critical);
    }
}

// Paints stripe k over the pixel rows whose centres fall inside it, so neighbouring stripes
// neither overlap nor leave a gap. At 15 twips per pixel and y0Twips 0, stripe 3 spans 60 to 80:
// first is ceil(3.5) = 4, and row 5 with its centre at 82.5 is outside, so only row 4 is filled.
// Stripe 1, from 20 to 40, gets rows 1 and 2.
void PalForm::PaintStripe(int k, int y0Twips, std::uint32_t packed) {
    const double tpp = platform::TwipsPerPixelY(ui.stripes);
    const double top = y0Twips + kStripeTwips * k;
    const double end = top + kStripeTwips;  // one past the last twip, y0 + 20k + 19
    // Rows whose centre (p + 0.5) * tpp lies in [top, end).
    const int first = static_cast<int>(std::ceil(top / tpp - 0.5));
    // Starts one before first, so a stripe that contains no row centre ends as an empty range.
    int last = first - 1;
    while ((last + 1.5) * tpp < end) ++last;
    ui.stripes->FillRows(first, last, packed);
}

void PalForm::PointerOverStripes(double xTwips, double yTwips) {
    // A y of 67.5 twips gives 3.375 and so stripe 3. The result can lie past the last colour;
    // StripesClicked checks it before use.
    hoverIndex = static_cast<std::int16_t>(std::floor(yTwips / kStripeTwips));
    // Turns the pixel centre back into its pixel: at 15 twips per pixel, 67.5 gives 4.5 and so 4.
    // The half pixel keeps a small rounding error from reaching the neighbour.
    const int x = static_cast<int>(std::floor(xTwips / platform::TwipsPerPixelX(ui.stripes)));
    const int y = static_cast<int>(std::floor(yTwips / platform::TwipsPerPixelY(ui.stripes)));
    // Takes the colour from the painted surface and not from shown_, so it needs no valid index.
    ui.previewSwatch->Fill(ui.stripes->PixelAt(x, y));
}

void PalForm::StripesClicked() {
    if (hoverIndex < 0 || hoverIndex >= ui.colorsList->count()) return;
    // Setting the row that is already current raises no signal, so the fields are filled directly
    // in that case.
    if (ui.colorsList->currentRow() == hoverIndex) {
        ShowSelectedColor();
    } else {
        ui.colorsList->setCurrentRow(hoverIndex);  // raises the list's own handler
    }
}

// Works from the text of the current row, so the fields show the numbers as the file gave them
// while the swatch shows them clamped to bytes.
void PalForm::ShowSelectedColor() {
    const QListWidgetItem* item = ui.colorsList->currentItem();
    if (!item) return;
    const QString text = item->text();
    const qsizetype p1 = text.indexOf(QLatin1Char(','));
    const qsizetype p2 = p1 < 0 ? -1 : text.indexOf(QLatin1Char(','), p1 + 1);
    if (p2 < 0) return;
    const QString red = text.left(p1);
    // For "12,200,7" the commas are at 2 and 6, so this takes 3 characters from position 3, "200".
    const QString green = text.mid(p1 + 1, p2 - p1 - 1);
    const QString blue = text.mid(p2 + 1);
    ui.chosenSwatch->Fill(PackRGB(Byte(red.toInt()), Byte(green.toInt()), Byte(blue.toInt())));
    ui.redField->setText(red);
    ui.greenField->setText(green);
    ui.blueField->setText(blue);
}

void PalForm::OpenHomePage() {
    const QString url = QStringLiteral(VELTRIN_HOMEPAGE);
    // The address is added to the message, so the user can still open the page by hand.
    if (!services_.urls->Open(url)) Message(T(texts::kCannotOpenLink) + url, texts::MessageStyle::Critical);
}

}  // namespace veltrin::ui

/*
 * Builds the main window, with its tabs, menus and keys, and runs each render from it. The
 * picture's settings live in two places that are kept in step: the engine's state_ and view_,
 * which can also hold a deep location and a limit that state_ cannot. SelectView writes a view
 * into both; FollowState copies state_ back into view_. Draw and DrawView both end in RunRender,
 * which resolves the view, renders through host_ and leaves behind the counts and values that the
 * automatic limit and the automatic colouring work from. The constructor's order matters, since
 * later steps use widgets and objects made by earlier ones.
 */
#include "ui/main/FracWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <algorithm>

#include "engine/AutoStyle.h"
#include "engine/Distance.h"
#include "engine/AutoLimit.h"
#include "engine/Location.h"
#include "engine/RowPipeline.h"
#include "engine/View.h"
#include "ui/main/AboutPictures.h"
#include "ui/main/ColouringTab.h"
#include "ui/main/OptionGroups.h"
#include "ui/main/PictureCommands.h"
#include "ui/main/WindowRenderHost.h"
#include "ui/main/ExploreCommands.h"
#include "ui/main/LocationCommands.h"
#include "ui/main/ModeOptions.h"
#include "ui/viewer/PalForm.h"
#include "engine/Coloring.h"
#include "platform/LocaleNumbers.h"
#include "ui/main/ProgressPanel.h"
#include "texts/Texts.h"
#include "platform/Window.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

namespace {
// The digits of a start-up text as a number, where the compiler can see it.
constexpr int Digits(const char* s) {
    // Folds the digits from the left: "150" gives 1, then 15, then 150. The text must hold digits
    // only, as a sign or a space would be folded in like a digit; an empty text gives 0.
    int v = 0;
    for (; *s; ++s) v = v * 10 + (*s - '0');
    return v;
}
// The text and the number are kept in different places, so changing one without the other stops
// the build here.
static_assert(Digits(texts::kMaxIterDefault) == kDefaultLimit, "the field starts at every picture's limit");
}  // namespace

using platform::Named;
using platform::Place;
using platform::T;

namespace {
// The parent given here owns the group box, as usual in Qt, so the pointers kept in ui_ are never
// deleted by hand.
QGroupBox* Frame(QWidget* parent, const char* name, const char* caption) {
    return Named(new QGroupBox(T(caption), parent), name, T(caption));
}

// Radio buttons with the same parent exclude each other in Qt, so the parent decides the group:
// each set of options needs a frame of its own.
QRadioButton* Option(QWidget* parent, const char* name, const char* caption) {
    return Named(new QRadioButton(T(caption), parent), name, T(caption));
}
}  // namespace

FracWindow::FracWindow(EngineState& state, platform::Services services, QWidget* parent)
    : QMainWindow(parent, platform::kFixedWindowFlags),
      state_(state),
      services_(services),
      pipeline_(std::make_unique<RowPipeline>(0)),
      activity_(state) {
    setObjectName(QStringLiteral("FracWindow"));
    setWindowTitle(T(texts::kAppTitle));
    setAccessibleName(T(texts::kAppTitle));
    setFont(platform::ProgramFont());

    // A copy of the palette with a black background, given to the central widget alone; the tab
    // control gets the application's palette back further down, or its pages would inherit the
    // black.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);

    fileDialog_.title = T(texts::kDialogTitle);

    render_ = new RenderWindow(this);
    render_->SetMouseHandler(this);
    // Closing the render window stops a running render at its next pixel.
    render_->onClosed = [this] {
        state_.renderStopped = true;
        activity_.Changed();
    };

    // Needs render_ to exist already, because AddKey puts each shortcut on the render window too.
    CreateMenus();
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    central->setPalette(pal);
    setCentralWidget(central);
    // Sizes and positions are in twips, 1440 to the inch. At 96 dots an inch 15 twips make a
    // pixel, so this area is 425 by 383 pixels.
    const QSize client(platform::TwipsToPixelsX(this, 6375), platform::TwipsToPixelsY(this, 5745));
    central->setFixedSize(client);

    ui_.titleLabel = Named(new QLabel(T(texts::kAppTitle), central), "Label2", T(texts::kAppTitle));
    QFont big = platform::ProgramFont(20);
    big.setBold(true);
    big.setItalic(true);
    ui_.titleLabel->setFont(big);
    QPalette blue = ui_.titleLabel->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    ui_.titleLabel->setPalette(blue);
    Place(ui_.titleLabel, 2280, 0, 3000, 600);

    ui_.tabs = Named(new QTabWidget(central), "ssOnglets", T(texts::kAccTabs));
    Place(ui_.tabs, 120, 600, 6135, 5055);
    ui_.tabs->setAutoFillBackground(true);
    QPalette tabPal = QApplication::palette();
    ui_.tabs->setPalette(tabPal);
    auto* fractal = new QWidget;
    auto* animation = new QWidget;
    auto* about = new QWidget;
    fractal->setObjectName(QStringLiteral("tabFractal"));
    animation->setObjectName(QStringLiteral("tabAnimation"));
    about->setObjectName(QStringLiteral("tabAbout"));
    // The order of the addTab calls gives the pages their numbers: Fractal 0, Animation 1, About
    // 2, Location 3, Colouring 4. LoadWindow opens a page by its number, so a page inserted before
    // About has to change that number as well.
    ui_.tabs->addTab(fractal, T(texts::kTabFractal));
    ui_.tabs->addTab(animation, T(texts::kTabAnimation));
    ui_.tabs->addTab(about, T(texts::kTabAbout));
    auto* location = new QWidget;
    location->setObjectName(QStringLiteral("tabLocation"));
    ui_.tabs->addTab(location, T(texts::kTabLocation));
    auto* colouring = new QWidget;
    colouring->setObjectName(QStringLiteral("tabColouring"));
    ui_.tabs->addTab(colouring, T(texts::kTabColouring));
    // The pages are filled only after the tabs have been added, because the first three read the
    // height of the tab strip, and a strip without tabs has another height.
    CreateFractalTab(fractal);
    CreateAnimationTab(animation);
    CreateAboutTab(about);
    locations_ = std::make_unique<LocationCommands>(*this, state_, services_, location);
    colouring_ = std::make_unique<ColouringTab>(colouring);

    // Connected after the pages are built, so the start-up choices made there run no handler; the
    // enabled states that go with them are set by hand in CreateFractalTab.
    ConnectHandlers();
    // The mode and the smooth settings are handed over as functions, so each call gets what is in
    // force at that moment and not what was set when the window was built.
    host_ = std::make_unique<WindowRenderHost>(view_, [this] { FollowState(); }, [this] { return SelectedMode(); },
                                               [this] { return smooth_; }, *ui_.renderProgress, *render_,
                                               services_);
    // Automatic density and depth can be settled only from a finished picture, so the picture is
    // first drawn with the old values and then recoloured.
    host_->OnComplete([this] { SettleAutoColouring(); });
    host_->SetExact([this] { return exactDeep_; });
    // Collects the iteration counts of the picture being drawn for AutoLimitForZoom. A call brings
    // the counts as 16-bit or as 32-bit numbers: c32 is read only when c16 is null, and must then
    // hold n values.
    host_->SetCounts([this](const std::int16_t* c16, const std::int32_t* c32, int n, std::int32_t limit) {
        // Without a floor AutoLimitForZoom does nothing, so no memory is spent on a count for
        // every pixel.
        if (!autoFloor_) return;
        shownLimit_ = limit;
        if (c16) shownCounts_.insert(shownCounts_.end(), c16, c16 + n);
        else shownCounts_.insert(shownCounts_.end(), c32, c32 + n);
    });
    adjustSize();
    setFixedSize(sizeHint());
    // Comes last because it sets the resolution list and the current tab, which must both exist.
    LoadWindow();
}

FracWindow::~FracWindow() {
    // Closing only hides the window, so nothing can destroy it from inside
    // the event pump of its own render; if something ever did, the loop
    // would go on calling a destroyed host.
    if (activity_.Depth() != 0) qFatal("FracWindow destroyed while a render of it is running");
}

// Brings the view into the form in which it is to be computed, with or without a location of its
// own, and writes the result to state_ and view_ together. RunRender calls it before FollowState,
// which would otherwise copy the unresolved corners into view_.
void FracWindow::ResolveView() {
    const View now = CurrentView();
    View r = Resolve(now, state_.resWidth, state_.resHeight);
    if (r.location && !now.Deep()) {
        // A view of doubles zoomed past what doubles resolve: its location
        // is computed, and kept to the digits that matter as a deep zoom
        // keeps its own.
        r.location = AsComputed(*r.location, state_.resHeight);
        // The corners are taken again from the shortened location, so that the doubles in state_
        // and the location in view_ describe the same rectangle.
        const Bounds b = DoubleBounds(*r.location, state_.resWidth, state_.resHeight);
        r.xMin = b.xMin;
        r.xMax = b.xMax;
        r.yMin = b.yMin;
        r.yMax = b.yMax;
    }
    // Applies only while the location has neither part of the constant as text; texts that came
    // with the view are kept.
    if (r.location && r.kind == FractalKind::JuliaSet && r.location->cre.empty() && r.location->cim.empty()) {
        // The constant of a deep Julia view is the fields' text, every digit,
        // when it is the constant in force.
        const std::string cx = platform::DottedText(CxText()), cy = platform::DottedText(CyText());
        // The fields may have been edited since the constant was accepted. Their text is taken
        // only if both parts read without error and round to the doubles in state_: a long text
        // whose later digits are lost in a double still matches and keeps them all, while a newly
        // typed number does not.
        if (ReadCentre(cx).error == LocationError::kNone && ReadCentre(cy).error == LocationError::kNone &&
            NearestDouble(cx) == state_.juliaCx && NearestDouble(cy) == state_.juliaCy) {
            r.location->cre = cx;
            r.location->cim = cy;
        }
    }
    // With nothing changed state_ is left alone, so its corners stay the same to the last bit from
    // one render to the next. Deepness is compared as well because it can differ while the
    // location is equal.
    if (r.location == view_.location && r.Deep() == now.Deep()) return;
    state_.xMin = r.xMin;
    state_.xMax = r.xMax;
    state_.yMin = r.yMin;
    state_.yMax = r.yMax;
    // For a Mandelbrot view state_ holds the constant of the fields, which must not be replaced
    // here.
    if (now.kind == FractalKind::JuliaSet) {
        state_.juliaCx = r.cx;
        state_.juliaCy = r.cy;
    }
    view_.location = r.location;
}

// Gives the view before the last zoom, once, and only while the current view is still the one the
// zoom led to. A second call finds nothing, as the pair is cleared when it is handed out; a view
// changed since then gives nothing either, but leaves the pair in place.
std::optional<View> FracWindow::TakeZoomedFrom() {
    if (!lastZoom_ || !lastZoom_->second.SameAs(CurrentView())) return std::nullopt;
    const View before = lastZoom_->first;
    lastZoom_.reset();
    return before;
}

// Works from the counts of the picture zoomed from, so it has to be called before RunRender, which
// clears them. Without a floor or without counts the limit stays as it is.
void FracWindow::AutoLimitForZoom() {
    if (!autoFloor_ || shownCounts_.empty()) return;
    // The picture zoomed from had no escaped pixel: the limit stays.
    const auto limit = LimitFromCounts(shownCounts_, shownLimit_, *autoFloor_);
    if (!limit) return;
    View v = CurrentView();
    v.limit = *limit;
    // Goes through SelectView and not straight to state_, so that a limit too large for the
    // engine's 16 bits is marked as held and survives the next FollowState.
    SelectView(v);
}

// The one way into a render for Draw and DrawView. The steps depend on each other: the view is
// resolved, then copied to view_, then the host is told what to keep, and only then does the
// engine start.
void FracWindow::RunRender() {
    ResolveView();
    FollowState();
    // Automatic colouring keeps what it is settled from, for the render
    // window's own picture (an animation's frames keep nothing).
    const bool autoDepth = autoDepth_ && smooth_.distance;
    // Depth counts only while colouring by distance is on: with automatic density off, automatic
    // depth on and distance off, nothing is kept and SettleAutoColouring leaves at its first
    // check.
    host_->KeepTransfer((autoDensity_ || autoDepth) && !state_.animating, smooth_.distance, state_.resWidth,
                        state_.resHeight);
    // Each render collects its own counts; left in place, those of the previous picture would be
    // mixed into the next automatic limit.
    shownCounts_.clear();
    // Its end is told on every way out, an exception included, so no command
    // stays refused as if the render still ran.
    RenderActivity::Render render(activity_);
    host_->BeginRender();
    // The finished state is shown only when the engine reports success, so a render that returns
    // false does not claim to be done.
    if (RenderFractal(state_, *host_, *pipeline_)) host_->ShowDone();
    // Reached only when the engine came back without an exception; on any other way out the
    // guard's destructor does the telling.
    render.Returned();
}

// The three actions made here are connected later, in ConnectHandlers; the keys are connected on
// the spot.
void FracWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    ui_.exitAction = bar->addAction(T(texts::kFileExit));
    ui_.exitAction->setObjectName(QStringLiteral("fileExit"));
    ui_.savePictureAction = bar->addAction(T(texts::kSavPic));
    ui_.savePictureAction->setObjectName(QStringLiteral("savPic"));
    ui_.paletteViewerAction = bar->addAction(T(texts::kMenuPalView));
    ui_.paletteViewerAction->setObjectName(QStringLiteral("menuPalView"));
    pictures_ = std::make_unique<PictureCommands>(*this, state_, services_, bar);
    explore_ = std::make_unique<ExploreCommands>(*this, state_, services_, bar);

    // Keys people expect, in both windows; none is a menu item of its own.
    // Standard keys where every desktop gives the same one: the standard
    // Quit has none on some, and Refresh adds Ctrl+R on others.
    connect(AddKey("keyStop", QKeySequence(QKeySequence::Cancel)), &QAction::triggered, this, &FracWindow::Stop);
    // F5 clicks the button and does not call Draw, because a click on a disabled button does
    // nothing: whatever disables Draw disables the key with it.
    connect(AddKey("keyDraw", QKeySequence(Qt::Key_F5)), &QAction::triggered, this, [this] { ui_.drawButton->click(); });
    connect(AddKey("keySave", QKeySequence(QKeySequence::Save)), &QAction::triggered, this, &FracWindow::SavePicture);
    connect(AddKey("keyExit", QKeySequence(Qt::CTRL | Qt::Key_Q)), &QAction::triggered, this, &QWidget::close);
}

QAction* FracWindow::AddKey(const char* name, const QKeySequence& keys) {
    auto* a = new QAction(this);
    a->setObjectName(QString::fromUtf8(name));
    a->setShortcut(keys);
    // Active in the main window and over the picture.
    addAction(a);
    render_->addAction(a);
    return a;
}

void FracWindow::CreateFractalTab(QWidget* page) {
    // Page children are placed relative to the tab control, strip included.
    const double strip = ui_.tabs->tabBar()->sizeHint().height();

    ui_.kindFrame = Frame(page, "frmFrac", texts::kFrmFrac);
    // The strip's height is passed only for children of the page. What stands inside a frame is
    // placed relative to that frame, without it.
    Place(ui_.kindFrame, 240, 480, 2775, 1095, strip);
    ui_.mandelbrotOption = Option(ui_.kindFrame, "OptMandel", texts::kOptMandel);
    ui_.juliaOption = Option(ui_.kindFrame, "OptJulia", texts::kOptJulia);
    Place(ui_.mandelbrotOption, 120, 300, 2535, 315);
    Place(ui_.juliaOption, 120, 660, 2535, 315);
    ui_.mandelbrotOption->setChecked(true);

    ui_.resolutionFrame = Frame(page, "frmRes", texts::kFrmRes);
    Place(ui_.resolutionFrame, 3120, 480, 2775, 1095, strip);
    ui_.resolutionList = Named(new QComboBox(ui_.resolutionFrame), "Resolution", T(texts::kFrmRes));
    for (const char* r : texts::kResolutions) ui_.resolutionList->addItem(T(r));
    // Filling an empty combo box makes its first entry current; this takes that back, and
    // LoadWindow then picks the default.
    ui_.resolutionList->setCurrentIndex(-1);
    Place(ui_.resolutionList, 120, 420, 2535, 345);

    ui_.colorsFrame = Frame(page, "frnCol", texts::kFrnCol);
    Place(ui_.colorsFrame, 240, 1680, 5655, 1215, strip);
    QList<QRadioButton*> modeOptions;  // in tab order
    for (const ModeOption& m : kModeOptions) {
        QRadioButton* o = Option(ui_.colorsFrame, m.name, m.caption);
        Place(o, m.x, m.y, m.width, m.height);
        // The table names the member of ui_ that receives each button. SelectedMode, SelectMode
        // and ConnectHandlers go through the same table, so a new mode needs a row there and a
        // member in ui_, and no new branch in those methods.
        ui_.*m.option = o;
        modeOptions << o;
    }
    // Smooth Colors' density takes the free room right of its option, under
    // Choose Palette.
    ui_.densityLabel = Named(new QLabel(T(texts::kLblDensity), ui_.colorsFrame), "lblDensity", T(texts::kLblDensity));
    ui_.densityField = Named(new QLineEdit(T(texts::kDensityDefault), ui_.colorsFrame), "Density", T(texts::kAccDensity));
    ui_.densityField->setToolTip(T(texts::kDensityTip));
    ui_.densityLabel->setBuddy(ui_.densityField);
    Place(ui_.densityLabel, 4020, 885, 780, 285);
    Place(ui_.densityField, 4800, 855, 735, 315);
    // The density belongs to Smooth Colors and the start-up mode is another one. OnColorMode is
    // not connected yet, so the fields are switched off here.
    ui_.densityLabel->setEnabled(false);
    ui_.densityField->setEnabled(false);
    ui_.choosePaletteButton = Named(new QPushButton(T(texts::kChoosePal), ui_.colorsFrame), "ChoosePal", T(texts::kChoosePal));
    Place(ui_.choosePaletteButton, 3900, 420, 1650, 435);
    SelectMode(ColorMode::TrueColors);  // the start-up mode, before its handler is connected
    ui_.choosePaletteButton->setEnabled(false);

    ui_.zoomFrame = Frame(page, "frmZoom", texts::kFrmZoom);
    Place(ui_.zoomFrame, 240, 3000, 2775, 975, strip);
    ui_.zoom2Option = Option(ui_.zoomFrame, "Zoom2", texts::kZoom2);
    ui_.zoom4Option = Option(ui_.zoomFrame, "Zoom4", texts::kZoom4);
    ui_.zoom8Option = Option(ui_.zoomFrame, "Zoom8", texts::kZoom8);
    Place(ui_.zoom2Option, 120, 420, 780, 315);
    Place(ui_.zoom4Option, 1000, 420, 780, 315);
    Place(ui_.zoom8Option, 1880, 420, 780, 315);
    ui_.zoom2Option->setChecked(true);

    ui_.juliaFrame = Frame(page, "frmJulia", texts::kFrmJulia);
    Place(ui_.juliaFrame, 3120, 3000, 2775, 975, strip);
    ui_.cxLabel = Named(new QLabel(T(texts::kLblCx), ui_.juliaFrame), "lblCx", T(texts::kLblCx));
    ui_.cxField = Named(new QComboBox(ui_.juliaFrame), "CxInput", T(texts::kLblCx));
    ui_.cyLabel = Named(new QLabel(T(texts::kLblCy), ui_.juliaFrame), "lblCy", T(texts::kLblCy));
    ui_.cyField = Named(new QComboBox(ui_.juliaFrame), "CyInput", T(texts::kLblCy));
    for (QComboBox* c : {ui_.cxField, ui_.cyField}) {
        // The line edit exists only once the box has been made editable, so this cannot move above
        // setEditable.
        c->setEditable(true);
        // Otherwise Enter in the field would add the typed text to the list as a new entry.
        c->setInsertPolicy(QComboBox::NoInsert);
        // Over AT-SPI Qt names a combo box by its text; the edit field inside
        // it carries the caption, so a screen reader still says "cx:".
        c->lineEdit()->setAccessibleName(c->accessibleName());
    }
    ui_.cxLabel->setBuddy(ui_.cxField);
    ui_.cyLabel->setBuddy(ui_.cyField);
    Place(ui_.cxLabel, 120, 300, 360, 315);
    Place(ui_.cxField, 480, 270, 2175, 330);
    Place(ui_.cyLabel, 120, 630, 360, 315);
    Place(ui_.cyField, 480, 615, 2175, 330);
    ui_.cxField->setEditText(platform::NumberText(kDefaultCx));
    ui_.cyField->setEditText(platform::NumberText(kDefaultCy));
    // Matches the Mandelbrot option checked above; the handlers of the two options switch these
    // fields from then on.
    ui_.cxField->setEnabled(false);
    ui_.cyField->setEnabled(false);

    ui_.renderProgress = Named(new ProgressPanel(page), "drawProgress", T(texts::kAccRenderProgress));
    Place(ui_.renderProgress, 240, 4080, 2775, 255, strip);
    ui_.renderProgress->SetCaption(T(texts::kProgressStart));

    ui_.maxIterFrame = Frame(page, "frmMaxiter", texts::kFrmMaxiter);
    Place(ui_.maxIterFrame, 3120, 4080, 2775, 855, strip);
    ui_.maxIterField = Named(new QLineEdit(T(texts::kMaxIterDefault), ui_.maxIterFrame), "mxIter", T(texts::kFrmMaxiter));
    Place(ui_.maxIterField, 120, 360, 2535, 345);

    ui_.drawButton = Named(new QPushButton(T(texts::kBtnDraw), page), "btnDraw", T(texts::kBtnDraw));
    Place(ui_.drawButton, 360, 4440, 1095, 495, strip);
    ui_.stopButton = Named(new QPushButton(T(texts::kBtnStop), page), "btnStop", T(texts::kBtnStop));
    Place(ui_.stopButton, 1800, 4440, 1095, 495, strip);
    ui_.drawButton->setDefault(true);
    ui_.drawButton->setAutoDefault(true);

    // Each call puts its second widget directly after its first, so the pairs have to be given in
    // this order to form one chain.
    QWidget::setTabOrder(ui_.mandelbrotOption, ui_.juliaOption);
    QWidget::setTabOrder(ui_.juliaOption, ui_.resolutionList);
    QWidget::setTabOrder(ui_.resolutionList, modeOptions.front());
    QWidget::setTabOrder(modeOptions.front(), ui_.choosePaletteButton);
    QWidget::setTabOrder(ui_.choosePaletteButton, ui_.densityField);
    QWidget::setTabOrder(ui_.densityField, ui_.zoom2Option);
    QWidget::setTabOrder(ui_.zoom2Option, ui_.cxField);
    QWidget::setTabOrder(ui_.cxField, ui_.cyField);
    QWidget::setTabOrder(ui_.cyField, ui_.maxIterField);
    QWidget::setTabOrder(ui_.maxIterField, ui_.drawButton);
    QWidget::setTabOrder(ui_.drawButton, ui_.stopButton);
    // The chain above names only the first of the colour modes and of the zoom options; these
    // calls are given the whole groups.
    TabToCheckedOption({ui_.mandelbrotOption, ui_.juliaOption});
    TabToCheckedOption(modeOptions);
    TabToCheckedOption({ui_.zoom2Option, ui_.zoom4Option, ui_.zoom8Option});
}

void FracWindow::CreateAnimationTab(QWidget* page) {
    const double strip = ui_.tabs->tabBar()->sizeHint().height();

    ui_.framesFrame = Frame(page, "frmNbFrames", texts::kFrmNbFrames);
    Place(ui_.framesFrame, 240, 480, 2775, 1095, strip);
    ui_.framesField = Named(new QLineEdit(T(texts::kNbFramesDefault), ui_.framesFrame), "nbFrames", T(texts::kFrmNbFrames));
    Place(ui_.framesField, 120, 420, 2535, 345);

    ui_.stepFrame = Frame(page, "frmStep", texts::kFrmStep);
    Place(ui_.stepFrame, 3120, 480, 2775, 1095, strip);
    ui_.stepField = Named(new QLineEdit(platform::NumberText(texts::kDefaultStep), ui_.stepFrame), "inputStep",
                         T(texts::kFrmStep));
    Place(ui_.stepField, 120, 420, 2535, 345);

    ui_.miscFrame = Frame(page, "frmMisc", texts::kFrmMisc);
    Place(ui_.miscFrame, 240, 1680, 2775, 1095, strip);
    ui_.loopCheck = Named(new QCheckBox(T(texts::kChkLoop), ui_.miscFrame), "chkLoop", T(texts::kChkLoop));
    Place(ui_.loopCheck, 120, 300, 2535, 315);
    ui_.speedLabel = Named(new QLabel(T(texts::kAnimSpeedTxt), ui_.miscFrame), "animSpeedTxt", T(texts::kAnimSpeedTxt));
    Place(ui_.speedLabel, 120, 690, 800, 315);
    ui_.speedField = Named(new QLineEdit(T(texts::kAnimSpeedDefault), ui_.miscFrame), "animSpeed", T(texts::kAnimSpeedTxt));
    Place(ui_.speedField, 960, 660, 1695, 345);
    ui_.speedLabel->setBuddy(ui_.speedField);
    // Both controls are switched off on their own besides their frame. In Qt a child disabled this
    // way stays so when its parent is enabled, so enabling the frame alone would not bring them
    // back.
    ui_.loopCheck->setEnabled(false);
    ui_.speedField->setEnabled(false);
    ui_.miscFrame->setEnabled(false);

    ui_.outputFrame = Frame(page, "frmOutput", texts::kFrmOutput);
    Place(ui_.outputFrame, 3120, 1680, 2775, 1095, strip);
    ui_.outputField = Named(new QLineEdit(T(texts::kOutputDefault), ui_.outputFrame), "inputOut", T(texts::kFrmOutput));
    Place(ui_.outputField, 120, 420, 2535, 345);

    ui_.noticeLabel = Named(new QLabel(T(texts::kNoticeTxt), page), "noticeTxt", T(texts::kNoticeTxt));
    QFont bold = ui_.noticeLabel->font();
    bold.setBold(true);
    ui_.noticeLabel->setFont(bold);
    ui_.noticeLabel->setWordWrap(true);
    ui_.noticeLabel->setAlignment(Qt::AlignCenter);
    Place(ui_.noticeLabel, 240, 3000, 5655, 555, strip);

    ui_.animationProgress = Named(new ProgressPanel(page), "progressAnim", T(texts::kAccAnimationProgress));
    ui_.animationProgress->SetBoldCaption(true);
    ui_.animationProgress->SetCaption(T(texts::kProgressStart));
    Place(ui_.animationProgress, 240, 3600, 5655, 375, strip);

    ui_.animateButton = Named(new QPushButton(T(texts::kBtnAnimationGo), page), "btnAnimationGo",
                              T(texts::kBtnAnimationGo));
    Place(ui_.animateButton, 2400, 4200, 1575, 615, strip);
    ui_.animateButton->setAutoDefault(true);

    QWidget::setTabOrder(ui_.framesField, ui_.stepField);
    QWidget::setTabOrder(ui_.stepField, ui_.outputField);
    QWidget::setTabOrder(ui_.outputField, ui_.animateButton);
}

void FracWindow::CreateAboutTab(QWidget* page) {
    const double strip = ui_.tabs->tabBar()->sizeHint().height();

    QString title = T(texts::kAboutTitle);
    // The text separates its lines with carriage returns, while the label breaks lines at line
    // feeds.
    title.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui_.aboutText = Named(new QLabel(title, page), "txtABout", title);
    ui_.aboutText->setAlignment(Qt::AlignCenter);
    QFont tf = ui_.aboutText->font();
    tf.setBold(true);
    ui_.aboutText->setFont(tf);
    Place(ui_.aboutText, 240, 600, 5655, 600, strip);

    const QString url = QStringLiteral(VELTRIN_HOMEPAGE);
    ui_.webLink = Named(new QLabel(url, page), "internet", url);
    ui_.webLink->setAlignment(Qt::AlignCenter);
    Place(ui_.webLink, 240, 1260, 5655, 300, strip);

    // The same twips as in the Place calls below, so each image is made at the size of its label,
    // 128 by 129 pixels at 96 dots an inch. Change both together, or the picture is cut off or
    // leaves a margin.
    const int picW = platform::TwipsToPixelsX(this, 1920), picH = platform::TwipsToPixelsY(this, 1935);
    ui_.mandelbrotPicture = Named(new QLabel(page), "aboutPic1", T(texts::kAccMandelPicture));
    ui_.mandelbrotPicture->setPixmap(QPixmap::fromImage(AboutMandelbrot(picW, picH)));
    Place(ui_.mandelbrotPicture, 600, 1680, 1920, 1935, strip);
    ui_.juliaPicture = Named(new QLabel(page), "aboutPic2", T(texts::kAccJuliaPicture));
    ui_.juliaPicture->setPixmap(QPixmap::fromImage(AboutJulia(picW, picH)));
    Place(ui_.juliaPicture, 3615, 1680, 1920, 1935, strip);

    ui_.statusFrame = Frame(page, "frmStatus", texts::kStatusFrame);
    Place(ui_.statusFrame, 240, 4080, 5655, 855, strip);
    auto* status = new QLabel(T(texts::kStatusText), ui_.statusFrame);
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setWordWrap(true);
    Place(status, 120, 270, 5415, 495);
}

void FracWindow::ConnectHandlers() {
    connect(ui_.drawButton, &QPushButton::clicked, this, &FracWindow::Draw);
    connect(ui_.stopButton, &QPushButton::clicked, this, &FracWindow::Stop);
    connect(ui_.mandelbrotOption, &QRadioButton::toggled, this, [this](bool on) {
        // A change of kind toggles both options, one off and one on. Only the one switched on
        // acts, so the result does not depend on which signal comes first.
        if (!on) return;
        ui_.cxField->setEnabled(false);
        ui_.cyField->setEnabled(false);
    });
    connect(ui_.juliaOption, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        ui_.cxField->setEnabled(true);
        ui_.cyField->setEnabled(true);
    });
    for (const ModeOption& m : kModeOptions) {
        // The mode is copied into the handler, because the loop's reference is gone by the time a
        // button is toggled.
        connect(ui_.*m.option, &QRadioButton::toggled, this, [this, mode = m.mode](bool on) { OnColorMode(mode, on); });
    }
    connect(ui_.choosePaletteButton, &QPushButton::clicked, this, &FracWindow::ChoosePalette);
    connect(ui_.animateButton, &QPushButton::clicked, this, &FracWindow::CreateAnimation);
    // A main window has no default-button handling of its own: Enter in a
    // field presses the button of its tab, as it would in a dialog.
    for (QLineEdit* e : {ui_.maxIterField, ui_.cxField->lineEdit(), ui_.cyField->lineEdit(), ui_.densityField}) {
        connect(e, &QLineEdit::returnPressed, ui_.drawButton, &QPushButton::click);
    }
    for (QLineEdit* e : {ui_.framesField, ui_.stepField, ui_.outputField}) {
        connect(e, &QLineEdit::returnPressed, ui_.animateButton, &QPushButton::click);
    }
    connect(ui_.exitAction, &QAction::triggered, this, &QWidget::close);
    connect(ui_.savePictureAction, &QAction::triggered, this, &FracWindow::SavePicture);
    connect(ui_.paletteViewerAction, &QAction::triggered, this, &FracWindow::ShowPaletteViewer);
}

void FracWindow::OnColorMode(ColorMode mode, bool checked) {
    if (!checked) return;
    ui_.choosePaletteButton->setEnabled(mode == ColorMode::Colors256);
    ui_.densityLabel->setEnabled(mode == ColorMode::SmoothColors);
    ui_.densityField->setEnabled(mode == ColorMode::SmoothColors);
    // Replaces whatever was typed as the limit. Code that sets both a mode and a limit must
    // therefore choose the mode first.
    ui_.maxIterField->setText(T(ModeOptionOf(mode).limitDefault));
}

void FracWindow::LoadWindow() {
    platform::CenterOnScreen(this);
    ui_.resolutionList->setCurrentIndex(texts::kDefaultResolutionIndex);
    state_.zoomReset = true;
    // The folder that was current at start; SavePicture opens its dialog there each time.
    state_.startDir = QDir::currentPath().toStdString();
    BuildRampPalette(state_);
    ui_.tabs->setCurrentIndex(2);
}

// The stop is requested before the render window is closed, so a render still running ends soon
// after and does not go on behind a hidden window.
void FracWindow::closeEvent(QCloseEvent* e) {
    state_.renderStopped = true;
    activity_.Changed();
    render_->close();
    e->accept();
}

// Unlike DrawView, this starts from the fields: a limit held from a deep view or a picture is
// given up, so FollowState takes the limit in state_ again.
void FracWindow::Draw() {
    // Draw takes the limit of Max Iterations again.
    limitHeld_ = false;
    PrepareRender();
    // Even after a refused field: its message is shown, and the state still
    // holds the settings last accepted, which the picture then shows.
    RunRender();
}

// Draws the view already in state_ and view_, without reading the limit or the constant from their
// fields; a held limit stays held.
void FracWindow::DrawView() {
    // A picture of another size (Open Picture's) is prepared as Draw
    // prepares it; otherwise the surface is cleared where the window is, as
    // a zoom does.
    if (render_->SurfaceWidth() != state_.resWidth || render_->SurfaceHeight() != state_.resHeight) {
        PrepareRenderWindow();
    } else {
        // Qt counts a minimized window as visible, so show alone would not bring it back.
        if (render_->isMinimized()) render_->showNormal();
        if (!render_->isVisible()) render_->show();
        render_->ClearSurface();
    }
    // Stop or a closed render window leaves this flag set, and the new render would end at once.
    state_.renderStopped = false;
    // The colouring as the fields now say, where they read well (a zoom
    // shows no message for a field being typed).
    ReadColouring(false);
    RunRender();
}

FractalKind FracWindow::SelectedKind() const {
    return ui_.juliaOption->isChecked() ? FractalKind::JuliaSet : FractalKind::MandelbrotSet;
}

ColorMode FracWindow::SelectedMode() const {
    for (const ModeOption& m : kModeOptions) {
        if ((ui_.*m.option)->isChecked()) return m.mode;
    }
    return ColorMode::TrueColors;  // none checked: the start-up mode
}

void FracWindow::SelectKind(FractalKind kind) {
    // Exclusive: checking one unchecks the other.
    (kind == FractalKind::JuliaSet ? ui_.juliaOption : ui_.mandelbrotOption)->setChecked(true);
}

// If this really changes the mode, OnColorMode runs and puts the mode's default into the limit
// field; choosing the mode already checked sends no signal and leaves the field alone.
void FracWindow::SelectMode(ColorMode mode) { (ui_.*ModeOptionOf(mode).option)->setChecked(true); }

QString FracWindow::LimitText() const { return ui_.maxIterField->text(); }

void FracWindow::SetLimitText(const QString& text) { ui_.maxIterField->setText(text); }

QString FracWindow::CxText() const { return ui_.cxField->currentText(); }

QString FracWindow::CyText() const { return ui_.cyField->currentText(); }

// Changes the texts only; the constant in state_ stays as it was until the fields are read.
void FracWindow::SetConstantTexts(const QString& cx, const QString& cy) {
    ui_.cxField->setEditText(cx);
    ui_.cyField->setEditText(cy);
}

// For "800*600" the star is at 3: the three characters before it give 800, those from 4 on give
// 600. A part that is not a number gives 0.
std::array<int, 2> FracWindow::ResolutionOf(const QString& entry) {
    const int star = entry.indexOf(QLatin1Char('*'));
    return {entry.left(star).toInt(), entry.mid(star + 1).toInt()};
}

std::array<int, 2> FracWindow::ChosenResolution() {
    QComboBox* list = ui_.resolutionList;
    // With no entry selected the default is selected as well as returned, so the list shows the
    // size that is used.
    if (list->currentIndex() < 0) list->setCurrentIndex(texts::kDefaultResolutionIndex);
    return ResolutionOf(list->currentText());
}

void FracWindow::ChooseResolution(int width, int height) {
    QComboBox* list = ui_.resolutionList;
    // Built in the form ResolutionOf takes apart. A size not in the list, such as 1000 by 700, is
    // added once as "1000*700" and found again the next time, so the list gets no duplicates.
    const QString entry = QString::number(width) + QLatin1Char('*') + QString::number(height);
    int index = list->findText(entry);
    if (index < 0) {
        list->addItem(entry);
        index = list->count() - 1;
    }
    list->setCurrentIndex(index);
}

// Copies what state_ knows into v and leaves v's location untouched, since state_ has none. The
// limit is left alone while it is held, because state_.maxIter is then not the view's own.
void FracWindow::TakeState(View& v) const {
    v.kind = SelectedKind();
    v.xMin = state_.xMin;
    v.xMax = state_.xMax;
    v.yMin = state_.yMin;
    v.yMax = state_.yMax;
    // The fields' constant, for a Mandelbrot view too: a picture keeps it.
    v.cx = state_.juliaCx;
    v.cy = state_.juliaCy;
    if (!limitHeld_) v.limit = state_.maxIter;
}

void FracWindow::FollowState() {
    TakeState(view_);
    // An animation's frames move the constant's doubles: its texts no
    // longer say what is drawn.
    if (state_.animating && view_.location) view_.location->cre = view_.location->cim = std::string();
}

// Works on a copy, so view_ keeps what was last followed or selected; ResolveView relies on that
// when it compares the two.
View FracWindow::CurrentView() const {
    View v = view_;
    TakeState(v);
    return v;
}

// Makes v the current view everywhere except in the limit and constant fields. The held mark is
// worked out last because it compares with the limit ApplyTo has just stored: 100000 does not fit
// in 16 bits and is held, while 150 without a location is not.
void FracWindow::SelectView(const View& v) {
    SelectKind(v.kind);
    view_ = v;
    // The engine state's view fields, from the view.
    view_.ApplyTo(state_);
    // Set for both kinds, so that TakeState reads back the constant of this view and not that of
    // the one before.
    state_.juliaCx = view_.cx;
    state_.juliaCy = view_.cy;
    // A limit the engine state's 16 bits cannot hold, or a deep view's, is
    // kept as it is until Draw.
    limitHeld_ = view_.location || view_.limit != state_.maxIter;
}

bool FracWindow::PaletteChosen() const { return !fileDialog_.fileName.isEmpty(); }

void FracWindow::SetPalette(const std::array<PalEntry, 256>& colours, const QString& source) {
    StoreColors(colours, state_.palette256);
    // PaletteChosen looks only at this name, so a source that is not empty makes the new colours
    // count as a chosen palette.
    fileDialog_.fileName = source;
}

// The number and its text change together, because later renders take the colouring from the
// fields again.
void FracWindow::SetSmoothDensity(double density) {
    smooth_.density = density;
    ui_.densityField->setText(platform::ExactNumberText(density));
}

// The mode must be selected before this is called: outside Smooth Colors and without distance the
// density is stored, but the automatic setting stays on.
void FracWindow::SetSmoothSettings(const SmoothStyle& style) {
    // A picture holds the density and depth it was drawn with: those it was
    // coloured by are shown as typed numbers, Auto off; the others stay.
    const bool smooth = style.distance || SelectedMode() == ColorMode::SmoothColors;
    SmoothStyle now = style;
    if (!style.distance) {
        now.depth = smooth_.depth;
        now.shade = smooth_.shade;
    }
    smooth_ = now;
    // Left on, the automatic density would replace the picture's own at the end of the next
    // render.
    if (smooth) autoDensity_ = false;
    if (style.distance) autoDepth_ = false;
    SetSmoothDensity(style.density);
    // Starts from what the tab shows now, so that settings this method does not touch are kept; if
    // the tab gives no valid choice, the defaults are the base.
    ColouringChoice c = colouring_->Choice().choice.value_or(ColouringChoice{});
    c.transfer = style.transfer;
    c.distance = style.distance;
    if (smooth) c.autoDensity = false;
    if (style.distance) {
        c.autoDepth = false;
        c.depth = style.depth;
        c.shade = style.shade;
    }
    colouring_->Show(c);
}

// Runs when a render is complete: works out density and depth from the values the host kept for
// each pixel, then recolours the picture from the same values without computing any pixel again.
void FracWindow::SettleAutoColouring() {
    const std::vector<double>& kept = host_->Kept();
    const std::vector<double>& de = host_->KeptDistances();
    const int w = state_.resWidth, h = state_.resHeight;
    // Multiplied as size_t because the product can exceed an int: 50000 by 50000 is 2.5 billion.
    const std::size_t size = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
    const bool distance = smooth_.distance && de.size() == size;
    const bool density = autoDensity_ && (smooth_.distance || SelectedMode() == ColorMode::SmoothColors);
    const bool depth = autoDepth_ && distance;
    // A size that does not match means the values were not kept or belong to another picture. With
    // a width below 2 there is no column besides the black one.
    if ((!density && !depth) || kept.size() != size || w < 2) return;
    // Columns and rows from 1: the render window leaves row 0 and column 0 black.
    if (density) {
        Log2Histogram steps;
        for (int y = 1; y < h; ++y) {
            // With a width of 640 row 2 starts at 2 * 640 + 1 = 1281, and the pixel above it is at
            // 641. For row 1 the row above is the black one, so no pointer is passed for it.
            const double* row = kept.data() + static_cast<std::size_t>(y) * w + 1;
            AddAdjacentSteps(steps, row, y > 1 ? row - w : nullptr, w - 1);
        }
        SetSmoothDensity(AutoDensity(steps));
    }
    if (depth) {
        // Distances above 1 are counted as 1: 0.25 goes in as it is and 7.5 as 1.
        Log2Histogram distances;
        for (int y = 1; y < h; ++y)
            for (int x = 1; x < w; ++x) distances.Add(std::min(de[static_cast<std::size_t>(y) * w + x], 1.0));
        smooth_.depth = veltrin::AutoDepth(distances);
        colouring_->ShowDepth(smooth_.depth);
    }
    // One buffer serves all rows; it is one pixel shorter than the picture is wide because column
    // 0 is left out.
    std::vector<std::uint32_t> colors(static_cast<std::size_t>(w - 1));
    for (int y = 1; y < h; ++y) {
        const std::size_t at = static_cast<std::size_t>(y) * w + 1;
        // Here x counts from the buffer's start, so x = 0 is column 1 of the picture, which is why
        // SetPixels is told to begin at 1.
        for (int x = 0; x < w - 1; ++x) {
            const std::size_t i = at + static_cast<std::size_t>(x);
            colors[static_cast<std::size_t>(x)] = distance ? DistanceColor(state_.truePalette, kept[i], de[i], smooth_)
                                                           : RampColor(state_.truePalette, kept[i], smooth_);
        }
        render_->SetPixels(y, 1, colors.data(), w - 1);
    }
}

// Only asks for the end: the render stops when its loop next looks at the flag, so it may still be
// running when this returns.
void FracWindow::Stop() {
    state_.renderStopped = true;
    activity_.Changed();
}

int FracWindow::Message(const QString& text, texts::MessageStyle style) { return services_.messages->Show(text, style); }

void FracWindow::SetRenderThreads(int threads) { pipeline_->SetThreads(threads); }

}  // namespace veltrin::ui

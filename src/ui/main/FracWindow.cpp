#include "ui/main/FracWindow.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>

#include "engine/RowPipeline.h"
#include "ui/main/AboutPictures.h"
#include "ui/main/OptionGroups.h"
#include "ui/main/PictureCommands.h"
#include "ui/main/WindowRenderHost.h"
#include "ui/main/ExploreCommands.h"
#include "ui/viewer/PalForm.h"
#include "engine/Coloring.h"
#include "platform/LocaleNumbers.h"
#include "ui/main/ProgressPanel.h"
#include "texts/Texts.h"
#include "platform/Window.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::Named;
using platform::Place;
using platform::T;

namespace {
QGroupBox* Frame(QWidget* parent, const char* name, const char* caption) {
    return Named(new QGroupBox(T(caption), parent), name, T(caption));
}

QRadioButton* Option(QWidget* parent, const char* name, const char* caption) {
    return Named(new QRadioButton(T(caption), parent), name, T(caption));
}
}  // namespace

FracWindow::FracWindow(EngineState& state, platform::Services services, QWidget* parent)
    : QMainWindow(parent, platform::kFixedWindowFlags),
      state_(state),
      services_(services),
      pipeline_(std::make_unique<RowPipeline>(0)) {
    setObjectName(QStringLiteral("FracWindow"));
    setWindowTitle(T(texts::kAppTitle));
    setAccessibleName(T(texts::kAppTitle));
    setFont(platform::ProgramFont());

    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);

    dialog_.title = T(texts::kDialogTitle);

    CreateMenus();
    auto* central = new QWidget(this);
    central->setAutoFillBackground(true);
    central->setPalette(pal);
    setCentralWidget(central);
    const QSize client(platform::TwipsToPixelsX(this, 6375), platform::TwipsToPixelsY(this, 5745));
    central->setFixedSize(client);

    ui.Label2 = Named(new QLabel(T(texts::kAppTitle), central), "Label2", T(texts::kAppTitle));
    QFont big = platform::ProgramFont(20);
    big.setBold(true);
    big.setItalic(true);
    ui.Label2->setFont(big);
    QPalette blue = ui.Label2->palette();
    blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
    ui.Label2->setPalette(blue);
    Place(ui.Label2, 2280, 0, 3000, 600);

    ui.ssOnglets = Named(new QTabWidget(central), "ssOnglets", T(texts::kAccTabs));
    Place(ui.ssOnglets, 120, 600, 6135, 5055);
    ui.ssOnglets->setAutoFillBackground(true);
    QPalette tabPal = QApplication::palette();
    ui.ssOnglets->setPalette(tabPal);
    auto* fractal = new QWidget;
    auto* animation = new QWidget;
    auto* about = new QWidget;
    fractal->setObjectName(QStringLiteral("tabFractal"));
    animation->setObjectName(QStringLiteral("tabAnimation"));
    about->setObjectName(QStringLiteral("tabAbout"));
    ui.ssOnglets->addTab(fractal, T(texts::kTabFractal));
    ui.ssOnglets->addTab(animation, T(texts::kTabAnimation));
    ui.ssOnglets->addTab(about, T(texts::kTabAbout));
    CreateFractalTab(fractal);
    CreateAnimationTab(animation);
    CreateAboutTab(about);

    render_ = new RenderWindow(this);
    render_->SetMouseHandler(this);
    // Closing the render window stops a running render at its next pixel.
    render_->onClosed = [this] { state_.renderStopped = true; };

    ConnectHandlers();
    explore_ = std::make_unique<ExploreCommands>(*this, state_, services_);
    host_ = std::make_unique<WindowRenderHost>([this] { return SelectedKind(); }, [this] { return SelectedMode(); },
                                               *ui.drawProgress, *render_, services_);
    adjustSize();
    setFixedSize(sizeHint());
    LoadWindow();
}

FracWindow::~FracWindow() {
    // Closing only hides the window, so nothing can destroy it from inside
    // the event pump of its own render; if something ever did, the loop
    // would go on calling a destroyed host.
    if (renderDepth_ != 0) qFatal("FracWindow destroyed while a render of it is running");
}

void FracWindow::RunRender() {
    ++renderDepth_;
    struct Leave {
        int& depth;
        ~Leave() { --depth; }
    } leave{renderDepth_};
    explore_->RenderStarting();
    RenderFractal(state_, *host_, *pipeline_);
    explore_->RenderEnded();
}

void FracWindow::CreateMenus() {
    QMenuBar* bar = menuBar();
    ui.fileExit = bar->addAction(T(texts::kFileExit));
    ui.fileExit->setObjectName(QStringLiteral("fileExit"));
    ui.savPic = bar->addAction(T(texts::kSavPic));
    ui.savPic->setObjectName(QStringLiteral("savPic"));
    ui.menuPalView = bar->addAction(T(texts::kMenuPalView));
    ui.menuPalView->setObjectName(QStringLiteral("menuPalView"));
    AddPictureMenu(*this, state_, services_, bar);
}

void FracWindow::CreateFractalTab(QWidget* page) {
    // Page children are placed relative to the tab control, strip included.
    const double strip = ui.ssOnglets->tabBar()->sizeHint().height();

    ui.frmFrac = Frame(page, "frmFrac", texts::kFrmFrac);
    Place(ui.frmFrac, 240, 480, 2775, 1095, strip);
    ui.OptMandel = Option(ui.frmFrac, "OptMandel", texts::kOptMandel);
    ui.OptJulia = Option(ui.frmFrac, "OptJulia", texts::kOptJulia);
    Place(ui.OptMandel, 120, 300, 2535, 315);
    Place(ui.OptJulia, 120, 660, 2535, 315);
    ui.OptMandel->setChecked(true);

    ui.frmRes = Frame(page, "frmRes", texts::kFrmRes);
    Place(ui.frmRes, 3120, 480, 2775, 1095, strip);
    ui.Resolution = Named(new QComboBox(ui.frmRes), "Resolution", T(texts::kFrmRes));
    for (const char* r : texts::kResolutions) ui.Resolution->addItem(T(r));
    ui.Resolution->setCurrentIndex(-1);
    Place(ui.Resolution, 120, 420, 2535, 345);

    ui.frnCol = Frame(page, "frnCol", texts::kFrnCol);
    Place(ui.frnCol, 240, 1680, 5655, 1215, strip);
    ui.ColBW = Option(ui.frnCol, "ColBW", texts::kColBW);
    ui.Col16Ban = Option(ui.frnCol, "Col16Ban", texts::kCol16Ban);
    ui.Col16Fol = Option(ui.frnCol, "Col16Fol", texts::kCol16Fol);
    ui.Col256 = Option(ui.frnCol, "Col256", texts::kCol256);
    ui.ColTrueOpt = Option(ui.frnCol, "ColTrueOpt", texts::kColTrue);
    Place(ui.ColBW, 120, 270, 2100, 285);
    Place(ui.Col16Ban, 120, 570, 2100, 285);
    Place(ui.Col16Fol, 120, 870, 2100, 285);
    Place(ui.Col256, 2280, 270, 1700, 285);
    Place(ui.ColTrueOpt, 2280, 570, 1700, 285);
    ui.ChoosePal = Named(new QPushButton(T(texts::kChoosePal), ui.frnCol), "ChoosePal", T(texts::kChoosePal));
    Place(ui.ChoosePal, 3900, 420, 1650, 435);
    ui.ColTrueOpt->setChecked(true);
    ui.ChoosePal->setEnabled(false);

    ui.frmZoom = Frame(page, "frmZoom", texts::kFrmZoom);
    Place(ui.frmZoom, 240, 3000, 2775, 975, strip);
    ui.Zoom2 = Option(ui.frmZoom, "Zoom2", texts::kZoom2);
    ui.Zoom4 = Option(ui.frmZoom, "Zoom4", texts::kZoom4);
    ui.Zoom8 = Option(ui.frmZoom, "Zoom8", texts::kZoom8);
    Place(ui.Zoom2, 120, 420, 780, 315);
    Place(ui.Zoom4, 1000, 420, 780, 315);
    Place(ui.Zoom8, 1880, 420, 780, 315);
    ui.Zoom2->setChecked(true);

    ui.frmJulia = Frame(page, "frmJulia", texts::kFrmJulia);
    Place(ui.frmJulia, 3120, 3000, 2775, 975, strip);
    ui.lblCx = Named(new QLabel(T(texts::kLblCx), ui.frmJulia), "lblCx", T(texts::kLblCx));
    ui.CxInput = Named(new QComboBox(ui.frmJulia), "CxInput", T(texts::kLblCx));
    ui.lblCy = Named(new QLabel(T(texts::kLblCy), ui.frmJulia), "lblCy", T(texts::kLblCy));
    ui.CyInput = Named(new QComboBox(ui.frmJulia), "CyInput", T(texts::kLblCy));
    for (QComboBox* c : {ui.CxInput, ui.CyInput}) {
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        // Over AT-SPI Qt names a combo box by its text; the edit field inside
        // it carries the caption, so a screen reader still says "cx:".
        c->lineEdit()->setAccessibleName(c->accessibleName());
    }
    ui.lblCx->setBuddy(ui.CxInput);
    ui.lblCy->setBuddy(ui.CyInput);
    Place(ui.lblCx, 120, 300, 360, 315);
    Place(ui.CxInput, 480, 270, 2175, 330);
    Place(ui.lblCy, 120, 630, 360, 315);
    Place(ui.CyInput, 480, 615, 2175, 330);
    ui.CxInput->setEditText(platform::NumberText(texts::kDefaultCx));
    ui.CyInput->setEditText(platform::NumberText(texts::kDefaultCy));
    ui.CxInput->setEnabled(false);
    ui.CyInput->setEnabled(false);

    ui.drawProgress = Named(new ProgressPanel(page), "drawProgress", T(texts::kAccRenderProgress));
    Place(ui.drawProgress, 240, 4080, 2775, 255, strip);
    ui.drawProgress->SetCaption(T(texts::kProgressStart));

    ui.frmMaxiter = Frame(page, "frmMaxiter", texts::kFrmMaxiter);
    Place(ui.frmMaxiter, 3120, 4080, 2775, 855, strip);
    ui.mxIter = Named(new QLineEdit(T(texts::kMaxIterDefault), ui.frmMaxiter), "mxIter", T(texts::kFrmMaxiter));
    Place(ui.mxIter, 120, 360, 2535, 345);

    ui.btnDraw = Named(new QPushButton(T(texts::kBtnDraw), page), "btnDraw", T(texts::kBtnDraw));
    Place(ui.btnDraw, 360, 4440, 1095, 495, strip);
    ui.btnStop = Named(new QPushButton(T(texts::kBtnStop), page), "btnStop", T(texts::kBtnStop));
    Place(ui.btnStop, 1800, 4440, 1095, 495, strip);
    ui.btnDraw->setDefault(true);
    ui.btnDraw->setAutoDefault(true);

    QWidget::setTabOrder(ui.OptMandel, ui.OptJulia);
    QWidget::setTabOrder(ui.OptJulia, ui.Resolution);
    QWidget::setTabOrder(ui.Resolution, ui.ColBW);
    QWidget::setTabOrder(ui.ColBW, ui.ChoosePal);
    QWidget::setTabOrder(ui.ChoosePal, ui.Zoom2);
    QWidget::setTabOrder(ui.Zoom2, ui.CxInput);
    QWidget::setTabOrder(ui.CxInput, ui.CyInput);
    QWidget::setTabOrder(ui.CyInput, ui.mxIter);
    QWidget::setTabOrder(ui.mxIter, ui.btnDraw);
    QWidget::setTabOrder(ui.btnDraw, ui.btnStop);
    TabToCheckedOption({ui.OptMandel, ui.OptJulia});
    TabToCheckedOption({ui.ColBW, ui.Col16Ban, ui.Col16Fol, ui.Col256, ui.ColTrueOpt});
    TabToCheckedOption({ui.Zoom2, ui.Zoom4, ui.Zoom8});
}

void FracWindow::CreateAnimationTab(QWidget* page) {
    const double strip = ui.ssOnglets->tabBar()->sizeHint().height();

    ui.frmNbFrames = Frame(page, "frmNbFrames", texts::kFrmNbFrames);
    Place(ui.frmNbFrames, 240, 480, 2775, 1095, strip);
    ui.nbFrames = Named(new QLineEdit(T(texts::kNbFramesDefault), ui.frmNbFrames), "nbFrames", T(texts::kFrmNbFrames));
    Place(ui.nbFrames, 120, 420, 2535, 345);

    ui.frmStep = Frame(page, "frmStep", texts::kFrmStep);
    Place(ui.frmStep, 3120, 480, 2775, 1095, strip);
    ui.inputStep = Named(new QLineEdit(platform::NumberText(texts::kDefaultStep), ui.frmStep), "inputStep",
                         T(texts::kFrmStep));
    Place(ui.inputStep, 120, 420, 2535, 345);

    ui.frmMisc = Frame(page, "frmMisc", texts::kFrmMisc);
    Place(ui.frmMisc, 240, 1680, 2775, 1095, strip);
    ui.chkLoop = Named(new QCheckBox(T(texts::kChkLoop), ui.frmMisc), "chkLoop", T(texts::kChkLoop));
    Place(ui.chkLoop, 120, 300, 2535, 315);
    ui.animSpeedTxt = Named(new QLabel(T(texts::kAnimSpeedTxt), ui.frmMisc), "animSpeedTxt", T(texts::kAnimSpeedTxt));
    Place(ui.animSpeedTxt, 120, 690, 800, 315);
    ui.animSpeed = Named(new QLineEdit(T(texts::kAnimSpeedDefault), ui.frmMisc), "animSpeed", T(texts::kAnimSpeedTxt));
    Place(ui.animSpeed, 960, 660, 1695, 345);
    ui.animSpeedTxt->setBuddy(ui.animSpeed);
    ui.chkLoop->setEnabled(false);
    ui.animSpeed->setEnabled(false);
    ui.frmMisc->setEnabled(false);

    ui.frmOutput = Frame(page, "frmOutput", texts::kFrmOutput);
    Place(ui.frmOutput, 3120, 1680, 2775, 1095, strip);
    ui.inputOut = Named(new QLineEdit(T(texts::kOutputDefault), ui.frmOutput), "inputOut", T(texts::kFrmOutput));
    Place(ui.inputOut, 120, 420, 2535, 345);

    ui.noticeTxt = Named(new QLabel(T(texts::kNoticeTxt), page), "noticeTxt", T(texts::kNoticeTxt));
    QFont bold = ui.noticeTxt->font();
    bold.setBold(true);
    ui.noticeTxt->setFont(bold);
    ui.noticeTxt->setWordWrap(true);
    ui.noticeTxt->setAlignment(Qt::AlignCenter);
    Place(ui.noticeTxt, 240, 3000, 5655, 555, strip);

    ui.progressAnim = Named(new ProgressPanel(page), "progressAnim", T(texts::kAccAnimationProgress));
    ui.progressAnim->SetBoldCaption(true);
    ui.progressAnim->SetCaption(T(texts::kProgressStart));
    Place(ui.progressAnim, 240, 3600, 5655, 375, strip);

    ui.btnAnimationGo = Named(new QPushButton(T(texts::kBtnAnimationGo), page), "btnAnimationGo",
                              T(texts::kBtnAnimationGo));
    Place(ui.btnAnimationGo, 2400, 4200, 1575, 615, strip);
    ui.btnAnimationGo->setAutoDefault(true);

    QWidget::setTabOrder(ui.nbFrames, ui.inputStep);
    QWidget::setTabOrder(ui.inputStep, ui.inputOut);
    QWidget::setTabOrder(ui.inputOut, ui.btnAnimationGo);
}

void FracWindow::CreateAboutTab(QWidget* page) {
    const double strip = ui.ssOnglets->tabBar()->sizeHint().height();

    QString title = T(texts::kAboutTitle);
    title.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    ui.txtABout = Named(new QLabel(title, page), "txtABout", title);
    ui.txtABout->setAlignment(Qt::AlignCenter);
    QFont tf = ui.txtABout->font();
    tf.setBold(true);
    ui.txtABout->setFont(tf);
    Place(ui.txtABout, 240, 600, 5655, 600, strip);

    const QString url = QStringLiteral(VELTRIN_HOMEPAGE);
    ui.internet = Named(new QLabel(url, page), "internet", url);
    ui.internet->setAlignment(Qt::AlignCenter);
    Place(ui.internet, 240, 1260, 5655, 300, strip);

    const int picW = platform::TwipsToPixelsX(this, 1920), picH = platform::TwipsToPixelsY(this, 1935);
    ui.aboutPic1 = Named(new QLabel(page), "aboutPic1", T(texts::kAccMandelPicture));
    ui.aboutPic1->setPixmap(QPixmap::fromImage(AboutMandelbrot(picW, picH)));
    Place(ui.aboutPic1, 600, 1680, 1920, 1935, strip);
    ui.aboutPic2 = Named(new QLabel(page), "aboutPic2", T(texts::kAccJuliaPicture));
    ui.aboutPic2->setPixmap(QPixmap::fromImage(AboutJulia(picW, picH)));
    Place(ui.aboutPic2, 3615, 1680, 1920, 1935, strip);

    ui.frmStatus = Frame(page, "frmStatus", texts::kStatusFrame);
    Place(ui.frmStatus, 240, 4080, 5655, 855, strip);
    auto* status = new QLabel(T(texts::kStatusText), ui.frmStatus);
    status->setObjectName(QStringLiteral("lblStatus"));
    status->setWordWrap(true);
    Place(status, 120, 270, 5415, 495);
}

void FracWindow::ConnectHandlers() {
    connect(ui.btnDraw, &QPushButton::clicked, this, &FracWindow::Draw);
    connect(ui.btnStop, &QPushButton::clicked, this, &FracWindow::Stop);
    connect(ui.OptMandel, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        ui.CxInput->setEnabled(false);
        ui.CyInput->setEnabled(false);
    });
    connect(ui.OptJulia, &QRadioButton::toggled, this, [this](bool on) {
        if (!on) return;
        ui.CxInput->setEnabled(true);
        ui.CyInput->setEnabled(true);
    });
    for (QRadioButton* o : {ui.ColBW, ui.Col16Ban, ui.Col16Fol, ui.Col256, ui.ColTrueOpt}) {
        connect(o, &QRadioButton::toggled, this, [this, o](bool on) { OnColorMode(o, on); });
    }
    connect(ui.ChoosePal, &QPushButton::clicked, this, &FracWindow::ChoosePalette);
    connect(ui.btnAnimationGo, &QPushButton::clicked, this, &FracWindow::CreateAnimation);
    // A main window has no default-button handling of its own: Enter in a
    // field presses the button of its tab, as it would in a dialog.
    for (QLineEdit* e : {ui.mxIter, ui.CxInput->lineEdit(), ui.CyInput->lineEdit()}) {
        connect(e, &QLineEdit::returnPressed, ui.btnDraw, &QPushButton::click);
    }
    for (QLineEdit* e : {ui.nbFrames, ui.inputStep, ui.inputOut}) {
        connect(e, &QLineEdit::returnPressed, ui.btnAnimationGo, &QPushButton::click);
    }
    connect(ui.fileExit, &QAction::triggered, this, &QWidget::close);
    connect(ui.savPic, &QAction::triggered, this, &FracWindow::SavePicture);
    connect(ui.menuPalView, &QAction::triggered, this, &FracWindow::ShowPaletteViewer);
}

void FracWindow::OnColorMode(QRadioButton* option, bool checked) {
    if (!checked) return;
    ui.ChoosePal->setEnabled(option == ui.Col256);
    if (option == ui.Col256) {
        ui.mxIter->setText(T(texts::kMaxIter256));
    } else if (option == ui.ColTrueOpt) {
        ui.mxIter->setText(T(texts::kMaxIterCap));
    } else {
        ui.mxIter->setText(T(texts::kMaxIterLow));
    }
}

void FracWindow::LoadWindow() {
    platform::CenterOnScreen(this);
    ui.Resolution->setCurrentIndex(texts::kDefaultResolutionIndex);
    state_.zoomReset = true;
    state_.startDir = QDir::currentPath().toStdString();
    BuildRampPalette(state_);
    ui.ssOnglets->setCurrentIndex(2);
}

void FracWindow::closeEvent(QCloseEvent* e) {
    state_.renderStopped = true;
    render_->close();
    e->accept();
}

void FracWindow::Draw() {
    PrepareRender();
    RunRender();
}

void FracWindow::DrawView() {
    PrepareRenderWindow();
    state_.renderStopped = false;
    RunRender();
}

FractalKind FracWindow::SelectedKind() const {
    return ui.OptJulia->isChecked() ? FractalKind::JuliaSet : FractalKind::MandelbrotSet;
}

ColorMode FracWindow::SelectedMode() const {
    if (ui.ColBW->isChecked()) return ColorMode::BlackNWhite;
    if (ui.Col16Ban->isChecked()) return ColorMode::Colors16Banded;
    if (ui.Col16Fol->isChecked()) return ColorMode::Colors16Folded;
    if (ui.Col256->isChecked()) return ColorMode::Colors256;
    if (explore_->SmoothChecked()) return ColorMode::SmoothColors;
    return ColorMode::TrueColors;
}

void FracWindow::Stop() { state_.renderStopped = true; }

int FracWindow::Message(const QString& text, texts::MessageStyle style) { return services_.messages->Show(text, style); }

void FracWindow::SetRenderThreads(int threads) { pipeline_->SetThreads(threads); }

}  // namespace veltrin::ui

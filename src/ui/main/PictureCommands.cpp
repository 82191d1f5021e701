// The picture menu: Export Picture and Open Picture.
#include "ui/main/PictureCommands.h"

#include "platform/LocaleNumbers.h"
#include "ui/main/FracControls.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>

#include "picture/PngParams.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/main/ExportDialog.h"
#include "ui/main/FracWindow.h"

namespace veltrin::ui {

using platform::T;


PictureCommands::PictureCommands(FracWindow& window, const FracControls& controls, EngineState& state,
                                 platform::Services services)
    : QObject(&window), window_(window), controls_(controls), state_(state), services_(services) {
    setObjectName(QStringLiteral("PictureCommands"));
    openDialog_.title = T(texts::kOpenPictureTitle);
    openDialog_.filter = T(texts::kOpenPictureFilter);
}

void PictureCommands::AddMenu(QMenuBar* bar) {
    QMenu* menu = bar->addMenu(T(texts::kMenuPicture));
    menu->setObjectName(QStringLiteral("menuPicture"));
    QAction* exportAction = menu->addAction(T(texts::kExportPicture));
    exportAction->setObjectName(QStringLiteral("exportPicture"));
    QAction* openAction = menu->addAction(T(texts::kOpenPicture));
    openAction->setObjectName(QStringLiteral("openPicture"));
    connect(exportAction, &QAction::triggered, this, &PictureCommands::ExportPicture);
    // Queued: the menu is closed and the trigger has returned (to a screen
    // reader too) before the modal file dialog opens.
    connect(openAction, &QAction::triggered, this, &PictureCommands::OpenPicture, Qt::QueuedConnection);
}

picture::PictureParams PictureCommands::CurrentParams() const {
    picture::PictureParams p;
    p.kind = window_.SelectedKind();
    p.mode = window_.SelectedMode();
    p.xMin = state_.xMin;
    p.xMax = state_.xMax;
    p.yMin = state_.yMin;
    p.yMax = state_.yMax;
    p.cx = state_.juliaCx;
    p.cy = state_.juliaCy;
    p.limit = state_.maxIter;
    if (p.mode == ColorMode::SmoothColors) p.density = window_.SmoothDensity();
    p.width = state_.resWidth;
    p.height = state_.resHeight;
    if (p.mode == ColorMode::Colors256) {
        picture::Palette pal{};
        for (std::size_t i = 0; i < 256; ++i) pal[i] = state_.palette256[i + 1];
        p.palette = pal;
    }
    return p;
}

void PictureCommands::ExportPicture() {
    // The export renders the view the render window was drawn with.
    if (state_.resWidth < picture::kMinSide || state_.resHeight < picture::kMinSide) {
        services_.messages->Show(T(texts::kDrawFirst), texts::MessageStyle::Information);
        return;
    }
    if (!dialog_) dialog_ = new ExportDialog(&window_, services_, QString::fromStdString(state_.startDir));
    if (!dialog_->Running()) dialog_->SetPicture(CurrentParams());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void PictureCommands::OpenPicture() {
    if (!state_.renderStopped && state_.resWidth != 0) {
        services_.messages->Show(T(texts::kRenderActive), texts::MessageStyle::Critical);
        return;
    }
    openDialog_.initialDir = QString::fromStdString(state_.startDir);
    openDialog_.fileName.clear();
    if (!services_.dialogs->Show(openDialog_, platform::DialogMode::Open, &window_)) return;
    const QString name = openDialog_.fileName;
    picture::ParseResult r;
    {
        platform::BusyGuard busy(*services_.busy);
        r = picture::ReadPngParamsFile(platform::LocalPath(name));
    }
    if (!r.params) {
        services_.messages->Show(platform::FileFault(texts::kCannotOpenPicture, name, QString::fromStdString(r.error)),
                                 texts::MessageStyle::Critical);
        return;
    }
    Restore(*r.params, name);
}

void PictureCommands::Restore(const picture::PictureParams& p, const QString& path) {
    QComboBox* resolution = controls_.resolutionList;
    (p.kind == FractalKind::JuliaSet ? controls_.juliaOption : controls_.mandelbrotOption)->setChecked(true);
    window_.SelectMode(p.mode);
    // After the mode: choosing a mode puts its own limit into the field.
    controls_.maxIterField->setText(QString::number(p.limit));
    // Pictures in other modes carry the default density.
    window_.SetSmoothDensity(p.density);
    controls_.cxField->setEditText(platform::ExactNumberText(p.cx));
    controls_.cyField->setEditText(platform::ExactNumberText(p.cy));
    if (resolution->currentIndex() < 0) resolution->setCurrentIndex(texts::kDefaultResolutionIndex);
    const QString entry = resolution->currentText();
    const int star = entry.indexOf(QLatin1Char('*'));

    state_.xMin = p.xMin;
    state_.xMax = p.xMax;
    state_.yMin = p.yMin;
    state_.yMax = p.yMax;
    state_.juliaCx = p.cx;
    state_.juliaCy = p.cy;
    state_.maxIter = static_cast<std::int16_t>(p.limit);
    state_.resWidth = static_cast<std::int16_t>(entry.left(star).toInt());
    state_.resHeight = static_cast<std::int16_t>(entry.mid(star + 1).toInt());
    if (p.palette) {
        for (std::size_t i = 0; i < 256; ++i) state_.palette256[i + 1] = (*p.palette)[i];
        // The picture is where the palette came from: Draw in 256 Colors
        // needs no other.
        window_.SharedFileDialog().fileName = path;
    }
    // Not the start-up view: the next Draw asks before resetting it, as
    // after a zoom.
    state_.zoomReset = false;
    window_.DrawView();
}

PictureCommands* AddPictureMenu(FracWindow& window, const FracControls& controls, EngineState& state,
                                platform::Services services, QMenuBar* bar) {
    auto* c = new PictureCommands(window, controls, state, services);
    c->AddMenu(bar);
    return c;
}

}  // namespace veltrin::ui

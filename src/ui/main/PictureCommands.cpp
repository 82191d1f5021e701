// The picture menu: Export Picture, Open Picture and Zoom Video.
#include "ui/main/PictureCommands.h"

#include <QAction>
#include <QDir>
#include <QEvent>
#include <QMenu>
#include <QMenuBar>

#include "platform/LocaleNumbers.h"

#include "picture/PngParams.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"
#include "ui/render/RenderWindow.h"
#include "ui/main/ExportDialog.h"
#include "ui/main/RenderActivity.h"
#include "ui/main/VideoDialog.h"

namespace veltrin::ui {

using platform::T;


PictureCommands::PictureCommands(WindowPort& window, EngineState& state, platform::Services services,
                                 QMenuBar* bar)
    : QObject(&window.Widget()), window_(window), state_(state), services_(services) {
    setObjectName(QStringLiteral("PictureCommands"));
    openDialog_.title = T(texts::kOpenPictureTitle);
    openDialog_.filter = T(texts::kOpenPictureFilter);

    QMenu* menu = bar->addMenu(T(texts::kMenuPicture));
    menu->setObjectName(QStringLiteral("menuPicture"));
    QAction* exportAction = menu->addAction(T(texts::kExportPicture));
    exportAction->setObjectName(QStringLiteral("exportPicture"));
    QAction* openAction = menu->addAction(T(texts::kOpenPicture));
    openAction->setObjectName(QStringLiteral("openPicture"));
    QAction* videoAction = menu->addAction(T(texts::kZoomVideo));
    videoAction->setObjectName(QStringLiteral("zoomVideo"));
    connect(exportAction, &QAction::triggered, this, &PictureCommands::ExportPicture);
    connect(videoAction, &QAction::triggered, this, &PictureCommands::ZoomVideo);
    // Queued: the menu is closed and the trigger has returned (to a screen
    // reader too) before the modal file dialog opens.
    connect(openAction, &QAction::triggered, this, &PictureCommands::OpenPicture, Qt::QueuedConnection);

    window_.Activity().SetExportQuery([this] { return dialog_ && dialog_->Running(); });
}

PictureCommands::~PictureCommands() { window_.Activity().SetExportQuery(nullptr); }

picture::PictureParams PictureCommands::CurrentParams() const {
    const View v = window_.CurrentView();
    picture::PictureParams p;
    static_cast<View&>(p) = v;
    p.mode = window_.SelectedMode();
    const SmoothStyle s = window_.SmoothSettings();
    p.distance = s.distance;
    if (p.Smooth()) {
        p.density = s.density;
        p.transfer = s.transfer;
    }
    if (p.distance) {
        p.depth = s.depth;
        p.autoDepth = window_.AutoDepth();
        p.shade = s.shade;
    }
    p.width = state_.resWidth;
    p.height = state_.resHeight;
    if (p.mode == ColorMode::Colors256) p.palette = ColorsOf(state_.palette256);
    p.exact = window_.ExactDeep();
    return p;
}

void PictureCommands::ExportPicture() {
    // The export renders the view the render window was drawn with.
    if (state_.resWidth < picture::kMinSide || state_.resHeight < picture::kMinSide) {
        services_.messages->Show(T(texts::kDrawFirst), texts::MessageStyle::Information);
        return;
    }
    if (!dialog_) {
        dialog_ = new ExportDialog(&window_.Widget(), services_, QString::fromStdString(state_.startDir));
        connect(dialog_, &ExportDialog::RunningChanged, this, [this] { window_.Activity().Changed(); });
        dialog_->SetSource([this] { return CurrentParams(); });
        // A dialog left open follows the window: a Draw at another
        // resolution resizes the render window.
        window_.RenderSurface().installEventFilter(this);
    }
    if (!dialog_->Running()) dialog_->SetPicture(CurrentParams());
    dialog_->show();
    dialog_->raise();
    dialog_->activateWindow();
}

void PictureCommands::ZoomVideo() {
    // The dive's target is the view the render window was drawn with.
    if (state_.resWidth < picture::kMinSide || state_.resHeight < picture::kMinSide) {
        services_.messages->Show(T(texts::kDrawFirst), texts::MessageStyle::Information);
        return;
    }
    if (!video_) {
        video_ = new VideoDialog(&window_.Widget(), services_, QString::fromStdString(state_.startDir));
        video_->SetSource([this] { return CurrentParams(); });
    }
    video_->UpdateSummary();
    video_->show();
    video_->raise();
    video_->activateWindow();
}

bool PictureCommands::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Resize && watched == &window_.RenderSurface() && dialog_ && dialog_->isVisible() &&
        !dialog_->Running()) {
        const picture::PictureParams now = CurrentParams();
        if (now.width >= picture::kMinSide && now.height >= picture::kMinSide &&
            (now.width != dialog_->PictureSize().width() || now.height != dialog_->PictureSize().height()))
            dialog_->SetPicture(now);
    }
    return QObject::eventFilter(watched, e);
}

void PictureCommands::OpenPicture() {
    // Refused as every command that draws is; before anything was drawn
    // nothing runs, and a picture is a fine first view.
    const RenderActivity& activity = window_.Activity();
    if (activity.Busy() && !activity.NothingDrawnYet()) {
        services_.messages->Show(T(texts::kRenderActive), texts::MessageStyle::Critical);
        return;
    }
    openDialog_.initialDir = QString::fromStdString(state_.startDir);
    openDialog_.fileName.clear();
    if (!services_.dialogs->Show(openDialog_, platform::DialogMode::Open, &window_.Widget())) return;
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
    window_.SelectMode(p.mode);
    // After the mode: choosing a mode puts its own limit into the field.
    window_.SetLimitText(QString::number(p.limit));
    // Pictures in other modes carry the default density.
    window_.SetSmoothSettings(p.Style());
    // A deep Julia view's constant as it was written, every digit.
    if (p.location && !p.location->cre.empty() && !p.location->cim.empty())
        window_.SetConstantTexts(platform::DeepText(p.location->cre), platform::DeepText(p.location->cim));
    else
        window_.SetConstantTexts(platform::ExactNumberText(p.cx), platform::ExactNumberText(p.cy));
    window_.SelectView(p);
    const auto [width, height] = window_.ChosenResolution();
    state_.resWidth = static_cast<std::int16_t>(width);
    state_.resHeight = static_cast<std::int16_t>(height);
    // The picture is where the palette came from: Draw in 256 Colors needs
    // no other.
    if (p.palette) window_.SetPalette(*p.palette, path);
    // Not the start-up view: the next Draw asks before resetting it, as
    // after a zoom.
    state_.zoomReset = false;
    window_.DrawView();
}

}  // namespace veltrin::ui

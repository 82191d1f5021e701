// Choose Palette, Save Picture and the palette viewer.
#include <QDir>
#include <QFile>

#include "platform/BmpWriter.h"
#include "ui/main/FracWindow.h"
#include "ui/viewer/PalForm.h"
#include "palette/PaletteReaders.h"
#include "platform/PaletteDialogs.h"
#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::LocalPath;
using platform::T;
using platform::PaletteFault;
using platform::PalettesFolder;

void FracWindow::ChoosePalette() {
    fileDialog_.filter = T(texts::kPaletteFilter);
    fileDialog_.fileName.clear();
    fileDialog_.initialDir = PalettesFolder(T(texts::kPalettesFolder));
    if (!services_.dialogs->Show(fileDialog_, platform::DialogMode::Open, this)) return;

    // The chosen path stays in the dialog even when the file is refused:
    // render preparation reads it as "a palette was chosen".
    const QString name = fileDialog_.fileName;
    PaletteResult loaded;
    {
        platform::BusyGuard busy(*services_.busy);
        loaded = LoadPaletteFile(state_.palette256, state_.bmpFileHeader, state_.bmpInfoHeader, LocalPath(name));
    }
    // Shown with the normal pointer back, so the box never looks busy.
    const QString fault = PaletteFault(loaded, name);
    if (!fault.isEmpty()) Message(fault, texts::MessageStyle::Critical);
}

void FracWindow::SavePicture() {
    // Before any render has drawn there is no picture, only the blank surface.
    if (!state_.renderStopped || !render_->HasDrawn()) {
        Message(T(texts::kRenderActive), texts::MessageStyle::Critical);
        return;
    }
    fileDialog_.filter = T(texts::kSaveFilter);
    fileDialog_.fileName.clear();
    fileDialog_.initialDir = QString::fromStdString(state_.startDir);
    if (!services_.dialogs->Show(fileDialog_, platform::DialogMode::Save, this)) return;

    const QString name = fileDialog_.fileName;
    QString reason;
    bool saved = false;
    {
        platform::BusyGuard busy(*services_.busy);
        saved = platform::SaveBmp(render_->Image(), name, &reason);
    }
    if (!saved) {
        Message(platform::FileFault(texts::kCannotSave, name, reason), texts::MessageStyle::Critical);
    }
}

void FracWindow::ShowPaletteViewer() {
    // A window of its own with no parent, so it outlives the main window's
    // closing; the main window deletes it when it is destroyed.
    if (!viewer_) viewer_ = std::make_unique<PalForm>(state_, services_);
    // Exit only hid it: opened again, it starts as it did the first time.
    if (!viewer_->isVisible()) viewer_->Reset();
    if (viewer_->isMinimized()) viewer_->showNormal();
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

}  // namespace veltrin::ui

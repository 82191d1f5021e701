// Choose Palette, Save Picture and the palette viewer.
#include <QDir>
#include <QFile>

#include "platform/BmpWriter.h"
#include "ui/main/FracWindow.h"
#include "ui/viewer/PalForm.h"
#include "palette/PaletteReaders.h"
#include "platform/PaletteFiles.h"
#include "texts/Texts.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

using platform::LocalPath;
using platform::T;

void FracWindow::ChoosePalette() {
    dialog_.filter = T(texts::kPaletteFilter);
    dialog_.fileName.clear();
    dialog_.initialDir = platform::PalettesFolder(T(texts::kPalettesFolder));
    if (!services_.dialogs->Show(dialog_, platform::DialogMode::Open, this)) return;

    // The chosen path stays in the dialog even when the file is refused:
    // render preparation reads it as "a palette was chosen".
    const QString name = dialog_.fileName;
    PaletteResult result;
    {
        platform::BusyGuard busy(*services_.busy);
        if (name.right(3).toUpper() != QLatin1String("PAL")) {
            result = LoadBitmapPalette(state_.palette256, state_.bmpFileHeader, state_.bmpInfoHeader, LocalPath(name));
        } else {
            JascFile file;
            result = file.Open(LocalPath(name));
            if (result.ok()) result = LoadJascEntries(state_.palette256, file);
        }
    }
    // Shown with the normal pointer back, so the box never looks busy.
    const QString fault = platform::PaletteFault(result, name);
    if (!fault.isEmpty()) Message(fault, texts::MessageStyle::Critical);
}

void FracWindow::SavePicture() {
    if (!state_.renderStopped) {
        Message(T(texts::kRenderActive), texts::MessageStyle::Critical);
        return;
    }
    dialog_.filter = T(texts::kSaveFilter);
    dialog_.fileName.clear();
    dialog_.initialDir = QString::fromStdString(state_.startDir);
    if (!services_.dialogs->Show(dialog_, platform::DialogMode::Save, this)) return;

    const QString name = dialog_.fileName;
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
    if (viewer_->isMinimized()) viewer_->showNormal();
    viewer_->show();
    viewer_->raise();
    viewer_->activateWindow();
}

}  // namespace veltrin::ui

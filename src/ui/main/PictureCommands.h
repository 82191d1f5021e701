#pragma once

#include <QObject>

#include "engine/EngineState.h"
#include "picture/PictureParams.h"
#include "platform/Services.h"

class QMenuBar;

namespace veltrin::ui {

class ExportDialog;
class FracWindow;
struct FracControls;

// The picture menu of the main window: Export Picture renders the window's
// view at any size to a PNG or BMP file; Open Picture puts the view kept in
// a PNG written by Veltrin back into the window and draws it.
class PictureCommands : public QObject {
    Q_OBJECT
public:
    PictureCommands(FracWindow& window, const FracControls& controls, EngineState& state,
                    platform::Services services);

    // Adds the menu after the items already in the bar.
    void AddMenu(QMenuBar* bar);

    void ExportPicture();
    void OpenPicture();

    // What the window shows now: its view, kind, constant, limit, mode and
    // palette, at the window's size.
    picture::PictureParams CurrentParams() const;
    // Puts p into the window's fields and the engine state and draws it at
    // the window's resolution.
    void Restore(const picture::PictureParams& p, const QString& path);

    ExportDialog* Dialog() const { return dialog_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    FracWindow& window_;
    const FracControls& controls_;
    EngineState& state_;
    platform::Services services_;
    platform::FileDialogState openDialog_;
    ExportDialog* dialog_ = nullptr;  // a child of the window, made on first use
};

// The hook the main window calls once, from its menu creation; the commands
// live as a child of the window.
PictureCommands* AddPictureMenu(FracWindow& window, const FracControls& controls, EngineState& state,
                                platform::Services services, QMenuBar* bar);

}  // namespace veltrin::ui

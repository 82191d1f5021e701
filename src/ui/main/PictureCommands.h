#pragma once

#include <QObject>

#include "engine/EngineState.h"
#include "picture/PictureParams.h"
#include "platform/Services.h"
#include "ui/main/WindowPort.h"

class QMenuBar;

namespace veltrin::ui {

class ExportDialog;
class VideoDialog;

// The picture menu of the main window: Export Picture renders the window's
// view at any size to a PNG or BMP file; Open Picture puts the view kept in
// a PNG written by Veltrin back into the window and draws it; Zoom Video
// makes a dive into the window's view. The window is
// reached through its port.
class PictureCommands : public QObject {
    Q_OBJECT
public:
    // Adds the menu after the items already in bar.
    PictureCommands(WindowPort& window, EngineState& state, platform::Services services, QMenuBar* bar);
    ~PictureCommands() override;

    void ExportPicture();
    void OpenPicture();
    // A zoom video that dives into the window's view.
    void ZoomVideo();

    // What the window shows now: its view, kind, constant, limit, mode and
    // palette, at the window's size.
    picture::PictureParams CurrentParams() const;
    // Puts p into the window's options, fields and engine state, and draws it
    // at the window's resolution.
    void Restore(const picture::PictureParams& p, const QString& path);

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    WindowPort& window_;
    EngineState& state_;
    platform::Services services_;
    platform::FileDialogState openDialog_;
    ExportDialog* dialog_ = nullptr;  // a child of the window, made on first use
    VideoDialog* video_ = nullptr;    // the same
};

}  // namespace veltrin::ui

#pragma once

#include <QMainWindow>
#include <memory>

#include "engine/EngineState.h"
#include "engine/RenderFractal.h"
#include "ui/main/FracControls.h"
#include "ui/render/RenderWindow.h"
#include "platform/Services.h"

namespace veltrin {
class RowPipeline;
}

namespace veltrin::ui {

class PalForm;
class WindowRenderHost;
class ExploreCommands;

class FracWindow : public QMainWindow, public RenderMouseHandler {
    Q_OBJECT
public:
    FracWindow(EngineState& state, platform::Services services, QWidget* parent = nullptr);
    ~FracWindow() override;

    // Commands of the window.
    void Draw();
    // Draws the view, kind and limit now in the engine state, as a zoom does.
    void DrawView();
    void Stop();
    void PrepareRender();
    void CreateAnimation();
    void ChoosePalette();
    void SavePicture();
    void ShowPaletteViewer();
    // Runs the render loop on the engine state as it is; the exploring
    // commands learn when it starts and ends.
    void RunRender();

    // What the kind and colouring options select now.
    FractalKind SelectedKind() const;
    ColorMode SelectedMode() const;
    // Checks the option of a colouring mode (which sets its limit default).
    void SelectMode(ColorMode mode);
    // Smooth Colors' density as last accepted by Draw (or set here, with
    // its field), which the renders use.
    int SmoothDensity() const { return smoothDensity_; }
    void SetSmoothDensity(int density);
    // 2, 4 or 8, from the zoom options; the zoom's numbers live in the engine state.
    std::int16_t SelectedZoomFactor() const;

    RenderWindow* Render() const { return render_; }
    PalForm* Viewer() const { return viewer_.get(); }
    // The one file dialog Choose Palette and Save Picture share: render
    // preparation reads its file name as "a palette was chosen".
    platform::FileDialogState& SharedFileDialog() { return fileDialog_; }
    EngineState& State() { return state_; }

    // Threads the render may use: 0 for all cores.
    void SetRenderThreads(int threads);

    // RenderMouseHandler: the zoom.
    void RenderMouseDown(int button, float x, float y) override;
    void RenderMouseMove(int buttons, float x, float y) override;
    void RenderMouseUp(int button, float x, float y) override;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void CreateMenus();
    void CreateFractalTab(QWidget* page);
    void CreateAnimationTab(QWidget* page);
    void CreateAboutTab(QWidget* page);
    void ConnectHandlers();
    void LoadWindow();
    void OnColorMode(QRadioButton* option, bool checked);
    int Message(const QString& text, texts::MessageStyle style);
    void PrepareRenderWindow();
    void DrawRubberBand(float u, float v);

    EngineState& state_;
    platform::Services services_;
    FracControls ui_;
    // Choose Palette's dialog: render preparation reads the chosen path from it.
    platform::FileDialogState fileDialog_;
    RenderWindow* render_ = nullptr;
    std::unique_ptr<PalForm> viewer_;  // a window of its own, made on first use
    std::unique_ptr<WindowRenderHost> host_;
    std::unique_ptr<RowPipeline> pipeline_;  // kept across renders and animation frames
    int renderDepth_ = 0;                    // renders of this window on the stack
    int smoothDensity_ = kDefaultDensity;
    bool pressTaken_ = false;                // the last press in the render window began a zoom
    std::unique_ptr<ExploreCommands> explore_;  // history, View menu, wheel, Julia from a point, keys
};

}  // namespace veltrin::ui

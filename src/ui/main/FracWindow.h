#pragma once

#include <QMainWindow>
#include <memory>

#include "engine/EngineState.h"
#include "engine/RenderFractal.h"
#include "ui/render/RenderWindow.h"
#include "platform/Services.h"

class QAction;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace veltrin {
class RowPipeline;
}

namespace veltrin::platform {
class FrameWriter;
}

namespace veltrin::ui {

class ProgressPanel;
class PalForm;
class ExploreCommands;

// The main window's controls, named as the program knows them.
struct FracControls {
    QLabel* Label2 = nullptr;
    QTabWidget* ssOnglets = nullptr;
    // "Fractal" tab
    QGroupBox* frmFrac = nullptr;
    QRadioButton* OptMandel = nullptr;
    QRadioButton* OptJulia = nullptr;
    QGroupBox* frmRes = nullptr;
    QComboBox* Resolution = nullptr;
    QGroupBox* frnCol = nullptr;
    QRadioButton* ColBW = nullptr;
    QRadioButton* Col16Ban = nullptr;
    QRadioButton* Col16Fol = nullptr;
    QRadioButton* Col256 = nullptr;
    QRadioButton* ColTrueOpt = nullptr;
    QPushButton* ChoosePal = nullptr;
    QGroupBox* frmZoom = nullptr;
    QRadioButton* Zoom2 = nullptr;
    QRadioButton* Zoom4 = nullptr;
    QRadioButton* Zoom8 = nullptr;
    QGroupBox* frmJulia = nullptr;
    QLabel* lblCx = nullptr;
    QComboBox* CxInput = nullptr;
    QLabel* lblCy = nullptr;
    QComboBox* CyInput = nullptr;
    QGroupBox* frmMaxiter = nullptr;
    QLineEdit* mxIter = nullptr;
    QPushButton* btnDraw = nullptr;
    QPushButton* btnStop = nullptr;
    ProgressPanel* drawProgress = nullptr;
    // "Animation" tab
    QGroupBox* frmNbFrames = nullptr;
    QLineEdit* nbFrames = nullptr;
    QGroupBox* frmStep = nullptr;
    QLineEdit* inputStep = nullptr;
    QGroupBox* frmOutput = nullptr;
    QLineEdit* inputOut = nullptr;
    QGroupBox* frmMisc = nullptr;
    QCheckBox* chkLoop = nullptr;
    QLabel* animSpeedTxt = nullptr;
    QLineEdit* animSpeed = nullptr;
    QPushButton* btnAnimationGo = nullptr;
    ProgressPanel* progressAnim = nullptr;
    QLabel* noticeTxt = nullptr;
    // "About" tab
    QLabel* txtABout = nullptr;
    QLabel* internet = nullptr;
    QLabel* aboutPic1 = nullptr;
    QLabel* aboutPic2 = nullptr;
    QGroupBox* frmStatus = nullptr;
    // Menu
    QAction* fileExit = nullptr;
    QAction* savPic = nullptr;
    QAction* menuPalView = nullptr;
};

class FracWindow : public QMainWindow, public RenderHost, public RenderMouseHandler {
    Q_OBJECT
public:
    FracWindow(EngineState& state, platform::Services services, QWidget* parent = nullptr);
    ~FracWindow() override;

    FracControls ui;

    // Commands of the window.
    void Draw();
    void Stop();
    void PrepareRender();
    void CreateAnimation();
    void ChoosePalette();
    void SavePicture();
    void ShowPaletteViewer();
    // Runs the render loop on the engine state as it is; the exploring
    // commands learn when it starts and ends.
    void RunRender();

    RenderWindow* Render() const { return render_; }
    PalForm* Viewer() const { return viewer_; }
    platform::FileDialogState& Dialog() { return dialog_; }
    EngineState& State() { return state_; }

    // RenderHost
    FractalKind Kind() override;
    ColorMode Mode() override;
    void SetProgress(int percent) override;
    void SetPixels(int y, int x0, const std::uint32_t* colors, int n) override;
    void PumpEvents() override;
    double Seconds() override;
    void RenderComplete(double seconds) override;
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
    platform::FileDialogState dialog_;
    RenderWindow* render_ = nullptr;
    PalForm* viewer_ = nullptr;  // a window of its own, made on first use
    // Kept across renders and animation frames. Held by pointer: the
    // threading headers must not meet Qt's keyword macros in this header.
    std::unique_ptr<RowPipeline> pipeline_;
    std::unique_ptr<ExploreCommands> explore_;  // history, View menu, Smooth Colors, keys

    // Zoom state of the window (the zoom's own numbers live in the engine state).
    std::int16_t SelectedZoomFactor() const;

    // Animation state of the window.
    // Hands the render window's picture to the writer as frame i; refuses
    // output names that cannot make a file name, with the critical message
    // naming the file, and returns false.
    bool SubmitAnimationFrame(platform::FrameWriter& writer, long long i);
    void ReportFrameFailure(const QString& path, const QString& reason);

    // File commands state of the window: the chosen path lives in dialog_,
    // which render preparation reads; the viewer keeps its own dialog.
};

}  // namespace veltrin::ui

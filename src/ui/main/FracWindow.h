#pragma once

#include <QKeySequence>
#include <QMainWindow>
#include <array>
#include <memory>

#include "engine/EngineState.h"
#include "engine/RenderFractal.h"
#include "ui/main/FracControls.h"
#include "ui/main/RenderActivity.h"
#include "ui/main/WindowPort.h"
#include "ui/render/RenderWindow.h"
#include "platform/Services.h"

namespace veltrin {
class RowPipeline;
}

namespace veltrin::ui {

class PalForm;
class WindowRenderHost;
class ExploreCommands;
class PictureCommands;
class LocationCommands;
class ColouringTab;

class FracWindow : public QMainWindow, public RenderMouseHandler, public WindowPort {
    Q_OBJECT
public:
    FracWindow(EngineState& state, platform::Services services, QWidget* parent = nullptr);
    ~FracWindow() override;

    // Commands of the window.
    void Draw() override;
    void DrawView() override;
    void Stop();
    void PrepareRender();
    void CreateAnimation();
    void ChoosePalette();
    void SavePicture();
    void ShowPaletteViewer();
    // Runs the render loop on the engine state as it is; the render activity
    // tells the commands when it starts and ends.
    void RunRender();

    // WindowPort
    FractalKind SelectedKind() const override;
    ColorMode SelectedMode() const override;
    std::int16_t SelectedZoomFactor() const override;
    void SelectKind(FractalKind kind) override;
    void SelectMode(ColorMode mode) override;
    double SmoothDensity() const override { return smooth_.density; }
    void SetSmoothDensity(double density) override;
    SmoothStyle SmoothSettings() const override { return smooth_; }
    void SetSmoothSettings(const SmoothStyle& style) override;
    bool AutoDepth() const override { return autoDepth_; }
    QString LimitText() const override;
    void SetLimitText(const QString& text) override;
    QString CxText() const override;
    QString CyText() const override;
    void SetConstantTexts(const QString& cx, const QString& cy) override;
    std::array<int, 2> ChosenResolution() override;
    void ChooseResolution(int width, int height) override;
    View CurrentView() const override;
    void SelectView(const View& v) override;
    bool ExactDeep() const override { return exactDeep_; }
    void SetExactDeep(bool exact) override { exactDeep_ = exact; }
    std::optional<View> TakeZoomedFrom() override;
    void SetAutoLimitFloor(std::optional<std::int32_t> floor) override { autoFloor_ = floor; }
    std::optional<std::int32_t> AutoLimitFloor() const override { return autoFloor_; }
    void AutoLimitForZoom() override;
    bool PaletteChosen() const override;
    void SetPalette(const std::array<PalEntry, 256>& colours, const QString& source) override;
    RenderWindow& RenderSurface() override { return *render_; }
    RenderActivity& Activity() override { return activity_; }
    QWidget& Widget() override { return *this; }

    RenderWindow* Render() const { return render_; }
    PalForm* Viewer() const { return viewer_.get(); }
    // The one file dialog Choose Palette and Save Picture share: render
    // preparation reads its file name as "a palette was chosen".
    platform::FileDialogState& SharedFileDialog() { return fileDialog_; }
    EngineState& State() { return state_; }

    // The Animation tab's frame count and output name, as typed.
    void SetAnimationTexts(const QString& frames, const QString& outputName);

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
    QAction* AddKey(const char* name, const QKeySequence& keys);
    void CreateFractalTab(QWidget* page);
    void CreateAnimationTab(QWidget* page);
    void CreateAboutTab(QWidget* page);
    void ConnectHandlers();
    void LoadWindow();
    void OnColorMode(ColorMode mode, bool checked);
    int Message(const QString& text, texts::MessageStyle style);
    void PrepareRenderWindow();
    // After a render that ran to its end: the automatic density from the
    // kept values, shown in its field, and the picture recoloured with it.
    void SettleAutoColouring();
    // Takes the density field and the Colouring tab into the settings the
    // renders use; false (with a message when asked to tell) when a field is
    // bad, the settings then as they were.
    bool ReadColouring(bool tell);
    // "width*height": the integers before and after the first "*".
    static std::array<int, 2> ResolutionOf(const QString& entry);
    void DrawRubberBand(float u, float v);

    EngineState& state_;
    platform::Services services_;
    FracControls ui_;
    platform::FileDialogState fileDialog_;
    RenderWindow* render_ = nullptr;
    std::unique_ptr<PalForm> viewer_;  // a window of its own, made on first use
    std::unique_ptr<WindowRenderHost> host_;
    std::unique_ptr<RowPipeline> pipeline_;  // kept across renders and animation frames
    RenderActivity activity_;
    SmoothStyle smooth_{};  // as last accepted by Draw
    // The Colouring tab's Auto boxes as Draw read them: the density and the
    // depth are settled from the picture when its render completes.
    bool autoDensity_ = false, autoDepth_ = false;
    std::unique_ptr<ColouringTab> colouring_;
    bool pressTaken_ = false;  // the last press in the render window began a zoom
    // The window's one view, which the render loop reads after every pump:
    // the kind its options select, the engine state's bounds and constant
    // (which the port writes from it, and Draw, the drag zoom, the View menu
    // and the animation write directly: FollowState takes them in), the
    // limit (32 bits) and, for a
    // deep view, its location, whose nearest doubles the bounds then are.
    View view_;
    // The view's limit came with it (Go, Back, Open Picture, a deep view)
    // and holds until Draw, which takes Max Iterations again; otherwise it
    // is the state's maxIter.
    bool limitHeld_ = false;
    bool exactDeep_ = false;
    // The view as the state, the options and the held limit now make it.
    void TakeState(View& v) const;
    // Brings view_ up to date: before every render and after every pump.
    void FollowState();
    // Automatic limits: the floor while Auto is on, and the counts of the
    // picture drawn last (escaped or not) with the limit they were counted to.
    std::optional<std::int32_t> autoFloor_;
    std::vector<std::int32_t> shownCounts_;
    std::int32_t shownLimit_ = 0;
    // The last drag zoom: the view before it and the view it made.
    std::optional<std::pair<View, View>> lastZoom_;
    // Draws deep views that doubles no longer tell apart, and views of doubles
    // again once they do: what RunRender draws is Resolve of the view.
    void ResolveView();
    std::unique_ptr<ExploreCommands> explore_;  // history, View menu, wheel, Julia from a point
    std::unique_ptr<PictureCommands> pictures_;  // Export Picture, Open Picture
    std::unique_ptr<LocationCommands> locations_;  // the Location tab
};

}  // namespace veltrin::ui

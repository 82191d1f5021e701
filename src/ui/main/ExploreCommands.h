#pragma once

#include <QObject>
#include <optional>

#include "engine/EngineState.h"
#include "platform/Services.h"
#include "ui/main/ViewHistory.h"
#include "ui/render/RenderWindow.h"

class QAction;
class QRadioButton;

namespace veltrin::ui {

class FracWindow;
struct FracControls;

// The exploring commands of the main window: the history of views with Back
// and Forward, Zoom Out and the mouse wheel, a Julia set from a point, the
// precision warning and the common keys. The window hands it its controls
// and tells it when a render starts and ends.
class ExploreCommands : public QObject, public RenderExploreHandler {
public:
    ExploreCommands(FracWindow& window, const FracControls& controls, EngineState& state,
                    platform::Services services);
    ~ExploreCommands() override;

    // The window's render loop is about to run / is over: returned, or left
    // by an exception (nothing is recorded then).
    void RenderStarting();
    void RenderEnded(bool returned);
    // Create Animation records its frame set (the last frame drawn) once it
    // is over, on every way out.
    class AnimationScope {
    public:
        explicit AnimationScope(ExploreCommands& e);
        ~AnimationScope();
        AnimationScope(const AnimationScope&) = delete;
        AnimationScope& operator=(const AnimationScope&) = delete;

    private:
        ExploreCommands& e_;
    };


    // The commands of the View menu; each does nothing while a render runs
    // or when it has nowhere to go.
    void Back();
    void Forward();
    void ZoomOut();
    void JuliaSetHere();

    // RenderExploreHandler
    void RenderWheel(int delta, float x, float y) override;
    bool RenderPick(float x, float y) override;

private:
    bool Running() const;
    void UpdateActions();
    // Draws the engine state's view with the settings in force, as a zoom
    // does.
    void RenderView();
    // Takes the bounds of next into the engine state and draws them, unless
    // they are not finite.
    void ShowView(const View& next);
    void ShowRecord(const ViewRecord& v);
    // Widens (factor > 1) or narrows the view about the plane point (px, py).
    void ScaleAbout(double px, double py, double factor);
    void JuliaFrom(double cx, double cy);
    QAction* AddCommand(const char* name, const char* caption, const QKeySequence& keys);

    FracWindow& w_;
    const FracControls& c_;
    EngineState& s_;
    platform::Services services_;
    ViewHistory history_;
    int depth_ = 0;             // renders and animations on the stack
    bool beyondPrecision_ = false;  // the last picture drawn was
    std::optional<ViewRecord> lastFrame_;
    int wheel_ = 0;             // wheel turn not yet acted on, in eighths of a degree
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* juliaHere_ = nullptr;
};

}  // namespace veltrin::ui

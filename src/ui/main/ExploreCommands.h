#pragma once

#include <QObject>
#include <optional>

#include "engine/EngineState.h"
#include "platform/Services.h"
#include "ui/main/RenderActivity.h"
#include "ui/main/ViewHistory.h"
#include "ui/main/WindowPort.h"
#include "ui/render/RenderWindow.h"

class QAction;
class QKeySequence;
class QMenuBar;

namespace veltrin::ui {

// The exploring commands of the main window: the history of views with Back
// and Forward, Zoom Out and the mouse wheel, a Julia set from a point, and
// the precision warning. They reach the window through its port and learn
// from its render activity when a render or an animation starts and ends.
class ExploreCommands : public QObject, public RenderExploreHandler, private RenderActivity::Listener {
public:
    // Adds the View menu to bar.
    ExploreCommands(WindowPort& window, EngineState& state, platform::Services services, QMenuBar* bar);
    ~ExploreCommands() override;

    // The commands of the View menu; each does nothing while the render
    // activity refuses commands, or when it has nowhere to go.
    void Back();
    void Forward();
    void ZoomOut();
    void JuliaSetHere();

    // RenderExploreHandler
    void RenderWheel(int delta, float x, float y) override;
    bool RenderPick(float x, float y) override;

private:
    // RenderActivity::Listener
    void RenderStarting() override;
    void RenderEnded(bool returned) override;
    void AnimationStarting() override;
    void AnimationEnded() override;
    void BusyChanged() override;

    bool Refused() const;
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
    // The constant's texts, when given, are what the fields show (a deep
    // point, every digit); otherwise the constant's exact digits.
    void JuliaFrom(double cx, double cy, const QString& cxText = {}, const QString& cyText = {});
    // The view shown now, as the history records it.
    ViewRecord Recorded() const;
    // Draws the window's view with its location replaced, unless a zoom
    // would go deeper than the engine draws (said in a message).
    void ShowLocation(const Location& next);
    // The pixel of the picture under the pointer at (x, y).
    std::pair<int, int> PixelUnder(float x, float y) const;
    QAction* AddCommand(const char* name, const char* caption, const QKeySequence& keys);

    WindowPort& w_;
    EngineState& s_;
    platform::Services services_;
    ViewHistory history_;
    std::optional<ViewRecord> lastFrame_;
    int wheel_ = 0;             // wheel turn not yet acted on, in eighths of a degree
    QAction* back_ = nullptr;
    QAction* forward_ = nullptr;
    QAction* zoomOut_ = nullptr;
    QAction* juliaHere_ = nullptr;
};

}  // namespace veltrin::ui

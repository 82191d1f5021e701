#pragma once

#include <functional>
#include <vector>

#include "engine/EngineState.h"

namespace veltrin::ui {

// The one answer to "does a render run?" for every command of the main
// window. The drag zoom's rule stays the engine state's own (renderStopped:
// false while a render runs, before the first one has finished, and after an
// animation); the commands added since are refused exactly then, and also
// while an animation or an export runs.
class RenderActivity {
public:
    // Told when a render of the window starts and ends, when an animation
    // starts and ends, and when anything Busy() reads may have changed.
    class Listener {
    public:
        virtual void RenderStarting() {}
        // returned: false when an exception left the render loop.
        virtual void RenderEnded(bool returned) { (void)returned; }
        virtual void AnimationStarting() {}
        virtual void AnimationEnded() {}
        virtual void BusyChanged() {}

    protected:
        ~Listener() = default;
    };

    explicit RenderActivity(const EngineState& state) : state_(state) {}
    RenderActivity(const RenderActivity&) = delete;
    RenderActivity& operator=(const RenderActivity&) = delete;

    bool Busy() const;
    // Nothing has been drawn since start-up: nothing runs, though
    // renderStopped is still false.
    bool NothingDrawnYet() const { return !started_; }
    // Renders of the window's loop on the stack.
    int Depth() const { return depth_; }

    // Whether an export runs.
    void SetExportQuery(std::function<bool()> running) { exporting_ = std::move(running); }
    // Something Busy() reads has changed outside a render's start and end (a
    // Stop, an export begun or over): the listeners are told.
    void Changed();

    void AddListener(Listener* l) { listeners_.push_back(l); }
    void RemoveListener(Listener* l);

    // One render of the window's loop, from start to end on every way out.
    class Render {
    public:
        explicit Render(RenderActivity& a);
        ~Render();
        // The loop returned (rather than being left by an exception).
        void Returned() { returned_ = true; }
        Render(const Render&) = delete;
        Render& operator=(const Render&) = delete;

    private:
        RenderActivity& a_;
        bool returned_ = false;
    };

    // One run of Create Animation's frame loop, on every way out.
    class Animation {
    public:
        explicit Animation(RenderActivity& a);
        ~Animation();
        Animation(const Animation&) = delete;
        Animation& operator=(const Animation&) = delete;

    private:
        RenderActivity& a_;
    };

private:
    template <typename F>
    void Tell(F f) {
        // A copy: a listener may go while it is told.
        const std::vector<Listener*> now = listeners_;
        for (Listener* l : now) f(*l);
    }

    const EngineState& state_;
    std::function<bool()> exporting_;
    std::vector<Listener*> listeners_;
    int depth_ = 0;
    bool started_ = false;
};

}  // namespace veltrin::ui

/*
 * Answers whether the window is busy from the engine state's flags and the export query, and tells
 * listeners of renders and animations through scope objects.
 */
#include "ui/main/RenderActivity.h"

#include <algorithm>

namespace veltrin::ui {

bool RenderActivity::Busy() const {
    // An empty query, unset or cleared with nullptr, counts as no export.
    return !state_.renderStopped || state_.animating || (exporting_ && exporting_());
}

void RenderActivity::Changed() {
    Tell([](Listener& l) { l.BusyChanged(); });
}

void RenderActivity::RemoveListener(Listener* l) {
    listeners_.erase(std::remove(listeners_.begin(), listeners_.end(), l), listeners_.end());
}

RenderActivity::Render::Render(RenderActivity& a) : a_(a) {
    ++a_.depth_;
    a_.started_ = true;
    a_.Tell([](Listener& l) { l.RenderStarting(); });
}

RenderActivity::Render::~Render() {
    // Lowered before the listeners are told, so Depth() no longer counts this render.
    --a_.depth_;
    a_.Tell([this](Listener& l) { l.RenderEnded(returned_); });
}

RenderActivity::Animation::Animation(RenderActivity& a) : a_(a) {
    a_.Tell([](Listener& l) { l.AnimationStarting(); });
}

RenderActivity::Animation::~Animation() {
    a_.Tell([](Listener& l) { l.AnimationEnded(); });
}

}  // namespace veltrin::ui

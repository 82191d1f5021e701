// Zooming by dragging in the render window.
#include <QRadioButton>
#include <tuple>
#include <utility>

#include "engine/Location.h"
#include "engine/Mapping.h"
#include "texts/Texts.h"

#include "ui/main/FracWindow.h"
#include "platform/LocaleNumbers.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

std::int16_t FracWindow::SelectedZoomFactor() const {
    if (ui_.zoom8Option->isChecked()) return 8;
    if (ui_.zoom4Option->isChecked()) return 4;
    return 2;
}

void FracWindow::RenderMouseDown(int button, float x, float y) {
    // Only once a render has finished or was stopped, and none runs: an
    // animation leaves renderStopped false until the next Draw ends.
    if (!state_.renderStopped) return;
    pressTaken_ = true;
    state_.zoomFactor = SelectedZoomFactor();
    if (button != 1) return;
    render_->setCursor(Qt::CrossCursor);
    DrawRubberBand(x, y);
    state_.lastX = platform::ToInt16(x);
    state_.lastY = platform::ToInt16(y);
}

void FracWindow::RenderMouseMove(int buttons, float x, float y) {
    // After a refused press no band is drawn: its release would not remove it.
    if (!state_.renderStopped || buttons != 1 || !pressTaken_) return;
    DrawRubberBand(state_.lastX, state_.lastY);  // removes the band drawn last
    DrawRubberBand(x, y);
    state_.lastX = platform::ToInt16(x);
    state_.lastY = platform::ToInt16(y);
}

void FracWindow::RenderMouseUp(int, float x, float y) {
    // A release belongs to its press: one refused while a render ran (or a
    // release that no press in the window preceded) zooms nothing, even once
    // the render is over, and zoomFactor may still hold the last zoom's.
    const bool taken = std::exchange(pressTaken_, false);
    if (!state_.renderStopped || !taken) return;

    const View before = CurrentView();
    auto& b = state_.savedBounds;
    b[1] = state_.xMin;
    b[2] = state_.xMax;
    b[3] = state_.yMin;
    b[4] = state_.yMax;

    DrawRubberBand(x, y);
    state_.lastX = platform::ToInt16(x);
    state_.lastY = platform::ToInt16(y);

    // The pointer is mapped through the surface as it is now, the pixels
    // later through the picture size: each uses its own mapping.
    const double f = state_.zoomFactor;
    if (view_.location) {
        // A deep view: the point under the pointer becomes the centre,
        // exactly, with the places the new spacing needs.
        const Location next = ZoomedAt(*view_.location, state_.resWidth, state_.resHeight, x, y, render_->SurfaceWidth(),
                                       render_->SurfaceHeight(), state_.zoomFactor);
        if (ReadRadius(next.radius).error == LocationError::kRadiusTooDeep) {
            DrawRubberBand(x, y);  // removes the band
            render_->setCursor(Qt::ArrowCursor);
            Message(platform::T(texts::kDeepestView), texts::MessageStyle::Information);
            return;
        }
        view_.location = next;
        const Bounds nb = DoubleBounds(next, state_.resWidth, state_.resHeight);
        state_.xMin = nb.xMin;
        state_.xMax = nb.xMax;
        state_.yMin = nb.yMin;
        state_.yMax = nb.yMax;
    } else {
        std::tie(state_.xMin, state_.xMax) = ZoomedAxis(b[1], b[2], x, render_->SurfaceWidth(), f);
        std::tie(state_.yMin, state_.yMax) = ZoomedAxis(b[3], b[4], y, render_->SurfaceHeight(), f);
    }

    AutoLimitForZoom();
    render_->setCursor(Qt::ArrowCursor);
    render_->ClearSurface();
    state_.renderStopped = false;
    RunRender();  // with the settings last prepared
    lastZoom_ = std::pair{before, CurrentView()};
    state_.zoomReset = false;
}

void FracWindow::DrawRubberBand(float u, float v) {
    // Only after a taken press, which set zoomFactor.
    const float w = static_cast<float>(render_->SurfaceWidth()) / state_.zoomFactor;
    const float h = static_cast<float>(render_->SurfaceHeight()) / state_.zoomFactor;
    render_->InvertBox(u - w * 0.5f, v - h * 0.5f, u + w * 0.5f, v + h * 0.5f);
}

}  // namespace veltrin::ui

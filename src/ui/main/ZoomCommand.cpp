// Zooming by dragging in the render window.
#include "FracWindow.h"

namespace veltrin::ui {

void FracWindow::RenderMouseDown(int, float, float) {}
void FracWindow::RenderMouseMove(int, float, float) {}
void FracWindow::RenderMouseUp(int, float, float) {}
void FracWindow::DrawRubberBand(float, float) {}

}  // namespace veltrin::ui

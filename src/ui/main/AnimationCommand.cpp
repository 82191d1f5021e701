// Create Animation: a series of Julia frames written as numbered BMP files.
#include "FracWindow.h"

namespace veltrin::ui {

void FracWindow::CreateAnimation() {}

}  // namespace veltrin::ui

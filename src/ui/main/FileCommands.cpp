// Choose Palette, Save Picture and the palette viewer.
#include "FracWindow.h"

namespace veltrin::ui {

void FracWindow::ChoosePalette() {}
void FracWindow::SavePicture() {}
void FracWindow::ShowPaletteViewer() {}

}  // namespace veltrin::ui

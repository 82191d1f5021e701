#pragma once

#include <QImage>

namespace veltrin::ui {

// The two small pictures of the "About" tab, drawn by the engine itself.
QImage AboutMandelbrot(int width, int height);
QImage AboutJulia(int width, int height);

}  // namespace veltrin::ui

#pragma once

#include <QRect>

class QWidget;

namespace veltrin::platform {

// Window placement in twips (1/1440 inch), converted with the screen's
// logical DPI.
double TwipsPerPixelX(const QWidget* w);
double TwipsPerPixelY(const QWidget* w);
int TwipsToPixelsX(const QWidget* w, double twips);
int TwipsToPixelsY(const QWidget* w, double twips);
// left, top, width, height in twips -> a pixel rectangle.
QRect TwipsRect(const QWidget* w, double left, double top, double width, double height);

// Centres a top-level window on its screen's available area.
void CenterOnScreen(QWidget* w);

}  // namespace veltrin::platform

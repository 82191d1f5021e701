/*
 * Converts twips to pixels through a screen's logical DPI, and centres windows on that screen.
 * Both find the screen through ScreenOf, which falls back to the primary screen and may still
 * return null.
 */
#include "platform/Window.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <cmath>

namespace veltrin::platform {

namespace {
const QScreen* ScreenOf(const QWidget* w) {
    const QScreen* s = w ? w->screen() : nullptr;
    return s ? s : QGuiApplication::primaryScreen();
}
double Dpi(const QWidget* w, bool horizontal) {
    const QScreen* s = ScreenOf(w);
    const double dpi = s ? (horizontal ? s->logicalDotsPerInchX() : s->logicalDotsPerInchY()) : 96.0;
    // With no usable DPI, 96 applies, which makes 1440 / 96 = 15 twips a pixel and keeps the
    // divisor above 0.
    return dpi > 0 ? dpi : 96.0;
}
}  // namespace

double TwipsPerPixelX(const QWidget* w) { return 1440.0 / Dpi(w, true); }
double TwipsPerPixelY(const QWidget* w) { return 1440.0 / Dpi(w, false); }
int TwipsToPixelsX(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelX(w))); }
int TwipsToPixelsY(const QWidget* w, double twips) { return static_cast<int>(std::lround(twips / TwipsPerPixelY(w))); }

QRect TwipsRect(const QWidget* w, double left, double top, double width, double height) {
    // Each value is rounded alone: at 96 DPI, left 100 and width 100 both give 7, an edge at 14,
    // though 200 twips give 13.
    return {TwipsToPixelsX(w, left), TwipsToPixelsY(w, top), TwipsToPixelsX(w, width), TwipsToPixelsY(w, height)};
}

void CenterOnScreen(QWidget* w) {
    const QScreen* s = ScreenOf(w);
    if (!s) return;
    const QRect area = s->availableGeometry();
    const QSize size = w->frameGeometry().size();
    w->move(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2);
}

}  // namespace veltrin::platform

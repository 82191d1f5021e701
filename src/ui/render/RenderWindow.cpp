/*
 * Keeps the picture in an image and copies it to the screen in paint events, so drawing only
 * changes the image and asks for a repaint. Pixel runs are gathered into one dirty rectangle,
 * which a single-shot timer passes to Qt, while clearing and the zoom box ask for their repaint
 * directly. Ctrl+left presses and the wheel go to the explore handler, the other mouse events to
 * the zoom handler. A pick that was taken holds back moves and its own release until picking_ is
 * cleared.
 */
#include "ui/render/RenderWindow.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QPainter>
#include <cmath>
#include <set>
#include <utility>

#include "texts/Texts.h"
#include "platform/Colors.h"
#include "platform/Widgets.h"

namespace veltrin::ui {

namespace {
int ButtonCode(Qt::MouseButton b) {
    switch (b) {
        case Qt::LeftButton: return 1;
        case Qt::RightButton: return 2;
        case Qt::MiddleButton: return 4;
        default: return 0;
    }
}
int ButtonsCode(Qt::MouseButtons b) {
    return (b & Qt::LeftButton ? 1 : 0) | (b & Qt::RightButton ? 2 : 0) | (b & Qt::MiddleButton ? 4 : 0);
}
constexpr int kRepaintIntervalMs = 16;  // about 60 repaints a second
}  // namespace

RenderWindow::RenderWindow(QWidget* parent) : QWidget(parent, platform::kFixedWindowFlags) {
    setObjectName(QStringLiteral("Render"));
    setWindowTitle(QString::fromUtf8(texts::kRenderCaption));
    setAccessibleName(QString::fromUtf8(texts::kRenderCaption));
    // paintEvent covers the exposed area from the image, so Qt need not fill it first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);
    setCursor(Qt::ArrowCursor);
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(kRepaintIntervalMs);
    connect(&repaintTimer_, &QTimer::timeout, this, &RenderWindow::FlushRepaint);
    // Gives the image a real size from the start, so the drawing and size methods never meet a
    // null image.
    PrepareSurface(1, 1);
}

void RenderWindow::PrepareSurface(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (image_.width() != width || image_.height() != height) {
        image_ = QImage(width, height, QImage::Format_RGB32);
    }
    image_.fill(Qt::black);
    setFixedSize(width, height);
    // Rows still waiting for the timer belong to the old picture, and the full update covers their
    // area.
    dirty_ = QRect();
    update();
}

void RenderWindow::ClearSurface() {
    image_.fill(Qt::black);
    dirty_ = QRect();
    update();
}

void RenderWindow::SetPixels(int y, int x0, const std::uint32_t* packed, int n) {
    if (y < 0 || y >= image_.height() || n <= 0) return;
    // Clips the run to the surface. With x0 = -3 and n = 10 on a wide image, first is 0 and last
    // is 7, and reading starts at packed[3], so the colours keep their columns.
    int first = std::max(x0, 0);
    const int last = std::min(x0 + n, image_.width());  // exclusive
    if (first >= last) return;
    drawn_ = true;
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
    for (int x = first; x < last; ++x) {
        line[x] = platform::ToQRgb(packed[x - x0]);
    }
    MarkDirty(QRect(first, y, last - first, 1));
}

std::uint32_t RenderWindow::PixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) return 0;
    return platform::FromQRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void RenderWindow::InvertBox(float x1, float y1, float x2, float y2) {
    // The corners may come in either order. Rounding depends only on the coordinates, so a second
    // call with the same values finds the same pixels.
    const int left = static_cast<int>(std::nearbyint(std::min(x1, x2)));
    const int right = static_cast<int>(std::nearbyint(std::max(x1, x2)));
    const int top = static_cast<int>(std::nearbyint(std::min(y1, y2)));
    const int bottom = static_cast<int>(std::nearbyint(std::max(y1, y2)));
    // Each outline pixel is inverted exactly once, even where the sides
    // meet or the box is one pixel thin, so a second draw restores it.
    std::set<std::pair<int, int>> outline;
    for (int x = left; x <= right; ++x) {
        outline.insert({x, top});
        outline.insert({x, bottom});
    }
    for (int y = top; y <= bottom; ++y) {
        outline.insert({left, y});
        outline.insert({right, y});
    }
    for (const auto& [x, y] : outline) {
        // A box near an edge reaches past the surface; those pixels are skipped on both draws.
        if (x < 0 || y < 0 || x >= image_.width() || y >= image_.height()) continue;
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        // Flips the three colour bytes and leaves the top byte alone: 0xff000000 becomes
        // 0xffffffff and back.
        line[x] ^= 0x00ffffffu;
    }
    update(QRect(QPoint(left, top), QPoint(right, bottom)).adjusted(-1, -1, 1, 1));
}

void RenderWindow::MarkDirty(const QRect& r) {
    dirty_ = dirty_.united(r);
    // A running timer is not restarted, since a steady stream of rows would then keep putting the
    // repaint off.
    if (!repaintTimer_.isActive()) repaintTimer_.start();
}

void RenderWindow::FlushRepaint() {
    // update() queues a paint event, so the pixels reach the screen when events are next
    // processed.
    if (!dirty_.isEmpty()) update(dirty_);
    dirty_ = QRect();
}

void RenderWindow::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    p.drawImage(e->rect(), image_, e->rect());
}

void RenderWindow::closeEvent(QCloseEvent* e) {
    if (onClosed) onClosed();
    e->accept();
}

void RenderWindow::mousePressEvent(QMouseEvent* e) {
    // A pick's release may never come here: the message box that ends the
    // Julia set's render takes the mouse while it is up. A new press is past it.
    picking_ = false;
    if (e->button() == Qt::LeftButton && (e->modifiers() & Qt::ControlModifier) && explore_) {
        // Set first: the pick draws, and the release may arrive meanwhile.
        picking_ = true;
        if (explore_->RenderPick(e->position().x(), e->position().y())) return;
        // The pick was refused, so the press goes on to the zoom like a plain left press.
        picking_ = false;
    }
    if (mouse_) mouse_->RenderMouseDown(ButtonCode(e->button()), e->position().x(), e->position().y());
}

void RenderWindow::mouseMoveEvent(QMouseEvent* e) {
    if (picking_) return;
    if (mouse_) mouse_->RenderMouseMove(ButtonsCode(e->buttons()), e->position().x(), e->position().y());
}

void RenderWindow::mouseReleaseEvent(QMouseEvent* e) {
    // The zoom never saw this press, so it must not get the release either. Other buttons released
    // during a pick still go through.
    if (picking_ && e->button() == Qt::LeftButton) {
        picking_ = false;
        return;
    }
    if (mouse_) mouse_->RenderMouseUp(ButtonCode(e->button()), e->position().x(), e->position().y());
}

void RenderWindow::wheelEvent(QWheelEvent* e) {
    if (!explore_) return;
    e->accept();
    explore_->RenderWheel(e->angleDelta().y(), e->position().x(), e->position().y());
}

}  // namespace veltrin::ui

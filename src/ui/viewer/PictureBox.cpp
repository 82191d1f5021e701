/*
 * Keeps a picture in memory and turns mouse and key events into callbacks. Drawing calls change
 * only the image and ask for a repaint; paintEvent later copies the image to the screen, so a
 * picture survives being covered. Both widgets remember a left press, so that only a release
 * inside them counts as a click.
 */
#include "ui/viewer/PictureBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

#include "platform/Colors.h"

namespace veltrin::ui {

PictureBox::PictureBox(QColor background, QWidget* parent) : QWidget(parent), background_(background) {
    // Tells Qt not to clear the widget first, so paintEvent must cover every pixel itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    ResizeSurface();
}

void PictureBox::ResizeSurface() {
    // At least 1 by 1, since a QImage with a zero side is null and PixelAt would clamp into an
    // empty range.
    image_ = QImage(std::max(width(), 1), std::max(height(), 1), QImage::Format_RGB32);
    Clear();
}

void PictureBox::Clear() {
    image_.fill(background_);
    update();
}

void PictureBox::Fill(std::uint32_t packed) {
    image_.fill(QColor(platform::ToQRgb(packed)));
    update();
}

void PictureBox::FillRows(int y0, int y1, std::uint32_t packed) {
    // On a surface 10 high, rows -3..4 become 0..4, while 12..15 become 12..9, which paints
    // nothing and asks for no repaint.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, image_.height() - 1);
    const QRgb c = platform::ToQRgb(packed);
    for (int y = y0; y <= y1; ++y) {
        // Format_RGB32 stores one QRgb per pixel, which the cast relies on.
        auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
        std::fill(line, line + image_.width(), c);
    }
    if (y0 <= y1) update(0, y0, width(), y1 - y0 + 1);
}

std::uint32_t PictureBox::PixelAt(int x, int y) const {
    x = std::clamp(x, 0, image_.width() - 1);
    y = std::clamp(y, 0, image_.height() - 1);
    return platform::FromQRgb(image_.pixel(x, y));
}

void PictureBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Shows wherever the widget has outgrown the image, until ResizeSurface runs.
    p.fillRect(rect(), background_);
    p.drawImage(0, 0, image_);
}

void PictureBox::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove) onMouseMove(e->position());
}

void PictureBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) pressed_ = true;
}

void PictureBox::mouseReleaseEvent(QMouseEvent* e) {
    const bool click = pressed_ && e->button() == Qt::LeftButton && rect().contains(e->position().toPoint());
    // Cleared by the release of whichever button, and before onClick runs.
    pressed_ = false;
    if (click && onClick) onClick();
}

LinkLabel::LinkLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    QFont f = font();
    f.setUnderline(true);
    setFont(f);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    SetTextColor(Qt::blue);
}

void LinkLabel::SetTextColor(const QColor& c) {
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, c);
    setPalette(pal);
}

void LinkLabel::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    pressed_ = true;
    SetTextColor(Qt::red);
}

void LinkLabel::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton || !pressed_) return;
    pressed_ = false;
    SetTextColor(Qt::blue);
    if (rect().contains(e->position().toPoint()) && onClick) onClick();
}

void LinkLabel::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Space) {
        // The key is consumed even when no handler is set.
        if (onClick) onClick();
        return;
    }
    QLabel::keyPressEvent(e);
}

}  // namespace veltrin::ui

#include "ui/main/ProgressPanel.h"

#include <QPainter>
#include <algorithm>

namespace veltrin::ui {

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(16);
    connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ProgressPanel::ScheduleRepaint() {
    if (!repaintTimer_.isActive()) repaintTimer_.start();
}

void ProgressPanel::SetValue(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (percent == value_) return;
    value_ = percent;
    ScheduleRepaint();
}

void ProgressPanel::SetCaption(const QString& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    setAccessibleDescription(caption);
    ScheduleRepaint();
}

void ProgressPanel::SetBoldCaption(bool bold) {
    QFont f = font();
    f.setBold(bold);
    setFont(f);
}

void ProgressPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRect r = rect();
    p.fillRect(r, QColor(192, 192, 192));
    const QRect inner = r.adjusted(2, 2, -2, -2);
    const int filled = inner.width() * value_ / 100;
    p.fillRect(QRect(inner.left(), inner.top(), filled, inner.height()), QColor(0, 0, 128));
    // Sunken 3-D edge.
    p.setPen(QColor(128, 128, 128));
    p.drawLine(r.topLeft(), r.topRight());
    p.drawLine(r.topLeft(), r.bottomLeft());
    p.setPen(Qt::white);
    p.drawLine(r.bottomLeft(), r.bottomRight());
    p.drawLine(r.topRight(), r.bottomRight());
    // The caption reads black on grey and white on the bar.
    p.setPen(Qt::black);
    p.drawText(inner, Qt::AlignCenter, caption_);
    p.setClipRect(QRect(inner.left(), inner.top(), filled, inner.height()));
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, caption_);
}

}  // namespace veltrin::ui

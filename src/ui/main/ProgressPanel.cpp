/*
 * Draws a percentage bar with a caption and exposes it to assistive technology as a progress bar.
 * The setters store what changed and start a short timer; its timeout asks Qt for a repaint, and
 * paintEvent draws from the stored value and caption. The accessible object keeps no value of its
 * own but reads the panel's.
 */
#include "ui/main/ProgressPanel.h"

#include <QAccessible>
#include <QAccessibleValueInterface>
#include <QAccessibleWidget>
#include <QPainter>
#include <algorithm>

namespace veltrin::ui {

namespace {
// Screen readers announce the panel as a progress bar, with its value and
// range, as they would a standard one.
class ProgressPanelAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit ProgressPanelAccessible(ProgressPanel* panel) : QAccessibleWidget(panel, QAccessible::ProgressBar) {}

    // Qt asks here for the value interface. The cast matters: with two base classes, the value
    // part sits at its own address within the object, which a plain this would miss.
    void* interface_cast(QAccessible::InterfaceType t) override {
        if (t == QAccessible::ValueInterface) return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }
    QVariant currentValue() const override { return Panel()->Value(); }
    void setCurrentValue(const QVariant&) override {}  // shown, never set by the user
    QVariant maximumValue() const override { return 100; }
    QVariant minimumValue() const override { return 0; }
    QVariant minimumStepSize() const override { return 1; }

private:
    ProgressPanel* Panel() const { return static_cast<ProgressPanel*>(widget()); }
};

// Qt offers class names to its factories; nullptr declines an object so that others can handle it.
// The name check makes the downcast here, and the one in Panel(), valid.
QAccessibleInterface* PanelAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String(ProgressPanel::staticMetaObject.className()) && object &&
        object->isWidgetType()) {
        return new ProgressPanelAccessible(static_cast<ProgressPanel*>(object));
    }
    return nullptr;
}
}  // namespace

ProgressPanel::ProgressPanel(QWidget* parent) : QWidget(parent) {
    // A static's initializer runs once, so the first panel installs the factory for all of them.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(PanelAccessible);
        return true;
    }();
    (void)factoryInstalled;
    // paintEvent fills the whole rectangle, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    repaintTimer_.setSingleShot(true);
    repaintTimer_.setInterval(16);
    connect(&repaintTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void ProgressPanel::ScheduleRepaint() {
    // A running timer is left alone: restarting it at each change would put the repaint off for as
    // long as values kept arriving.
    if (!repaintTimer_.isActive()) repaintTimer_.start();
}

void ProgressPanel::SetValue(int percent) {
    // Clamped before the comparison, so 130 after 100 counts as no change and causes neither an
    // event nor a repaint.
    percent = std::clamp(percent, 0, 100);
    if (percent == value_) return;
    value_ = percent;
    if (QAccessible::isActive()) {
        QAccessibleValueChangeEvent changed(this, value_);
        QAccessible::updateAccessibility(&changed);
    }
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
    // Integer division rounds down: an inner width of 196 at 33 percent fills 64 pixels, and only
    // 100 fills it all.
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
    // The second pass draws the same text at the same place, clipped to the filled part, so a
    // letter crossing the bar's end changes colour midway.
    p.setClipRect(QRect(inner.left(), inner.top(), filled, inner.height()));
    p.setPen(Qt::white);
    p.drawText(inner, Qt::AlignCenter, caption_);
}

}  // namespace veltrin::ui

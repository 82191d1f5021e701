/*
 * Builds the controls of one tab page and translates between them and a ColouringChoice. The
 * constructor places the widgets and links the depth field to its Auto box. Choice then reads and
 * checks the widgets, while Show and ShowDepth write values back into them. The widgets hold the
 * only copy of the settings, so each read sees what is on screen at that moment. They are children
 * of the page, which must outlive any call made here.
 */
#include "ui/main/ColouringTab.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>

#include "platform/LocaleNumbers.h"
#include "platform/Widgets.h"
#include "texts/Texts.h"

namespace veltrin::ui {

using platform::Named;
using platform::Place;
using platform::T;

ColouringTab::ColouringTab(QWidget* page) {
    // Placed as the other pages' controls are, relative to the tab control.
    double strip = 0;
    // The walk does not stop at the first tab widget, so the outermost one sets the strip height;
    // with none above the page it stays 0.
    for (QWidget* p = page; p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) strip = tabs->tabBar()->sizeHint().height();
    const QFont font = platform::ProgramFont();
    auto label = [&](const char* caption, const char* name, double top) {
        // Labels start 15 lower than the edit on their row but are 15 shorter, so both end level:
        // 600 + 15 + 315 = 600 + 330.
        auto* l = Named(new QLabel(T(caption), page), name, T(caption));
        l->setFont(font);
        Place(l, 240, top + 15, 1320, 315, strip);
        return l;
    };
    auto box = [&](const char* caption, const char* name, double left, double top, double width) {
        auto* b = Named(new QCheckBox(T(caption), page), name, T(caption));
        b->setFont(font);
        Place(b, left, top + 15, width, 315, strip);
        return b;
    };
    auto edit = [&](const char* name, const char* accessible, const QString& text, double top) {
        auto* e = Named(new QLineEdit(text, page), name, T(accessible));
        e->setFont(font);
        Place(e, 1560, top, 1200, 330, strip);
        return e;
    };
    QLabel* transferLabel = label(texts::kLblTransfer, "lblTransfer", 600);
    transfer_ = Named(new QComboBox(page), "Transfer", T(texts::kAccTransfer));
    transfer_->setFont(font);
    // The order is relied on: Choice and Show take index 1 as Log.
    transfer_->addItem(T(texts::kTransferLinear));
    transfer_->addItem(T(texts::kTransferLog));
    Place(transfer_, 1560, 600, 1800, 345, strip);
    transferLabel->setBuddy(transfer_);
    label(texts::kLblDensityAuto, "lblDensityAuto", 1080);
    autoDensity_ = box(texts::kChkAuto, "chkAutoDensity", 1560, 1080, 1200);
    // Both Auto boxes show the same caption, so each needs its own accessible name to be told
    // apart.
    autoDensity_->setAccessibleName(T(texts::kAccAutoDensity));
    distance_ = box(texts::kChkDistance, "chkDistance", 240, 1560, 5000);
    QLabel* depthLabel = label(texts::kLblDepth, "lblDepth", 2040);
    depth_ = edit("Depth", texts::kAccDepth, platform::NumberText(8), 2040);
    depthLabel->setBuddy(depth_);
    autoDepth_ = box(texts::kChkAuto, "chkAutoDepth", 2880, 2040, 1200);
    autoDepth_->setAccessibleName(T(texts::kAccAutoDepth));
    // Ticked before the toggled handler is connected, so the depth field has to be disabled
    // separately below.
    autoDepth_->setChecked(true);
    QLabel* shadeLabel = label(texts::kLblShade, "lblShade", 2520);
    shade_ = edit("Shade", texts::kAccShade, platform::NumberText(kDefaultShade), 2520);
    shadeLabel->setBuddy(shade_);
    QWidget::setTabOrder(transfer_, autoDensity_);
    QWidget::setTabOrder(autoDensity_, distance_);
    QWidget::setTabOrder(distance_, depth_);
    QWidget::setTabOrder(depth_, autoDepth_);
    QWidget::setTabOrder(autoDepth_, shade_);
    // The depth field is what Auto fills in; typed only when Auto is off.
    depth_->setEnabled(false);
    // The handler keeps this, so the tab object must stay at its address while the box can be
    // toggled.
    QObject::connect(autoDepth_, &QCheckBox::toggled, depth_, [this](bool on) { depth_->setEnabled(!on); });
}

ColouringTab::Read ColouringTab::Choice() const {
    ColouringChoice c;
    c.transfer = transfer_->currentIndex() == 1 ? Transfer::Log : Transfer::Linear;
    c.autoDensity = autoDensity_->isChecked();
    c.distance = distance_->isChecked();
    c.autoDepth = autoDepth_->isChecked();
    // The shading's fields matter only with it.
    if (!c.distance) return {c, nullptr};
    // With Auto on, the depth text is not parsed: c.depth stays at kMinDepth and even unreadable
    // text is no error.
    if (!c.autoDepth) {
        const auto d = platform::ParseNumber(depth_->text());
        if (!d || !DepthInRange(*d)) return {std::nullopt, texts::kBadDepth};
        c.depth = *d;
    }
    const auto k = platform::ParseNumber(shade_->text());
    if (!k || !ShadeInRange(*k)) return {std::nullopt, texts::kBadShade};
    c.shade = *k;
    return {c, nullptr};
}

// Setting the depth's Auto box also enables or disables the depth field, through the toggled
// handler.
void ColouringTab::Show(const ColouringChoice& c) {
    transfer_->setCurrentIndex(c.transfer == Transfer::Log ? 1 : 0);
    autoDensity_->setChecked(c.autoDensity);
    distance_->setChecked(c.distance);
    autoDepth_->setChecked(c.autoDepth);
    // Fields the choice did not read keep what they hold.
    if (c.distance) {
        if (!c.autoDepth) depth_->setText(platform::ExactNumberText(c.depth));
        shade_->setText(platform::ExactNumberText(c.shade));
    }
}

void ColouringTab::ShowDepth(double depth) { depth_->setText(platform::ExactNumberText(depth)); }

// Reads the box alone, so it answers even when Choice would report a bad field.
bool ColouringTab::AutoDensity() const { return autoDensity_->isChecked(); }

}  // namespace veltrin::ui

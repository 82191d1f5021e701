/*
 * Chains a group's radio buttons in the tab order and gives the checked one the group's tab stop,
 * recomputing the focus policies whenever a button toggles.
 */
#include "ui/main/OptionGroups.h"

#include <QObject>
#include <QRadioButton>

namespace veltrin::ui {

namespace {
void UpdateTabStops(const QList<QRadioButton*>& group) {
    bool anyChecked = false;
    for (const QRadioButton* b : group) anyChecked = anyChecked || b->isChecked();
    for (QRadioButton* b : group) {
        // With none checked, every option stays a tab stop.
        b->setFocusPolicy(b->isChecked() || !anyChecked ? Qt::StrongFocus : Qt::ClickFocus);
    }
}
}  // namespace

void TabToCheckedOption(const QList<QRadioButton*>& group) {
    for (qsizetype i = 0; i + 1 < group.size(); ++i) QWidget::setTabOrder(group[i], group[i + 1]);
    UpdateTabStops(group);
    for (QRadioButton* b : group) {
        // The list is captured by value because the handler outlives this call and the caller's
        // reference.
        QObject::connect(b, &QRadioButton::toggled, b, [group] { UpdateTabStops(group); });
    }
}

}  // namespace veltrin::ui

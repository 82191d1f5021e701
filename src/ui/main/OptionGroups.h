#pragma once

#include <QList>

class QRadioButton;

namespace veltrin::ui {

// Tab and Shift+Tab reach an option group through its checked option, as
// on the usual desktops: only that option is a tab stop, and the group's
// options follow each other in the tab order so Tab leaves the group
// where it entered it. The arrows still move, and check, within the group.
void TabToCheckedOption(const QList<QRadioButton*>& group);

}  // namespace veltrin::ui

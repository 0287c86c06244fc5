#pragma once

#include <QList>

class QRadioButton;
class QWidget;

// The order in which Tab moves through a window's controls.
namespace focusorder {

// Tab goes from each control to the next, in the order given.
void setTabOrder(const QList<QWidget *> &order);

// Tab enters an option group at its checked button, wherever the check
// moves; the arrow keys move within the group.
void tabStopOnChecked(const QList<QRadioButton *> &group);

} // namespace focusorder

#pragma once

class QAbstractButton;
class QKeyEvent;

// The old desktop's rule for command buttons: Return, or Enter on the
// keypad, presses the button that has the focus, in every window. Qt's push
// buttons take Return only in a dialog, and there as its default button,
// the one Return presses wherever the focus is (a read-only page of text
// included); so the windows' push buttons are given the rule instead.
namespace returnkey {

// True for the key press that presses the focused button: Return or Enter,
// not a repeat of a key held down, with no modifier but the keypad's.
bool pressesButton(const QKeyEvent *event);

// Lets the button be pressed by that key while it has the focus.
void pressWithReturn(QAbstractButton *button);

} // namespace returnkey

#pragma once

#include <functional>

#include <Qt>

class QMainWindow;
class QWidget;

// The programs' main windows and the encoding window keep one size: the
// user may move and minimize them, not resize or maximize them.
namespace fixedwindow {

// Moves the window so that its client area (below the menu bar) has its
// top-left corner at the given point, in twips from the screen's corner.
void placeClientArea(QMainWindow *window, int leftTwips, int topTwips);

// Puts the window back to its fixed size (its minimum size, which its
// layout fixes); a maximized one back to its normal state; a minimized one
// stays as it is.
void holdFixedSize(QWidget *window);

// Holds the window at its fixed size from now on: whenever it is shown,
// resized or changes state, holdFixedSize runs, after `stateFollower`
// (when given) has seen the window's state, for a window that takes
// another along when it is minimized or restored.
void keepFixedSize(QWidget *window, std::function<void(Qt::WindowStates)> stateFollower = {});

} // namespace fixedwindow

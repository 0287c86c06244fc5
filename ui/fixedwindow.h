#pragma once

class QMainWindow;
class QWidget;

// The design's main windows keep one size: the user may move and minimize
// them, not resize or maximize them. Both programs' windows use these.
namespace fixedwindow {

// Moves the window so that its client area (below the menu bar) has its
// top-left corner at the given point, in twips from the screen's corner.
void placeClientArea(QMainWindow *window, int leftTwips, int topTwips);

// Puts the window back to its fixed size (its minimum size, which its
// layout fixes); a maximized one back to its normal state; a minimized one
// stays as it is.
void holdDesignSize(QWidget *window);

} // namespace fixedwindow

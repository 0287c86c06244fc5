#pragma once

#include <QColor>
#include <QRect>

class QPainter;

// The old desktop's 3-D edge: white light from the top left, a dark grey
// shadow at the bottom right; an inset edge swaps the two.
namespace bevel {

inline const QColor kHighlight = QColor(255, 255, 255);
inline const QColor kShadow = QColor(128, 128, 128);

// Draws `width` rings inside the rectangle, raised or inset.
void draw(QPainter &painter, const QRect &rect, int width, bool raised);

// An etched line round the rectangle, as frames are drawn: shadow, with
// a highlight one pixel to the bottom right of it.
void drawEtched(QPainter &painter, const QRect &rect);

// A command button's face: filled with `face`, a black outline and a
// two-pixel raised bevel; pressed, only a thin shadow at the top left as
// the face sinks. Returns how far the contents move: one pixel down and
// right when pressed.
QPoint drawButtonFace(QPainter &painter, const QRect &rect, const QColor &face, bool pressed);

} // namespace bevel

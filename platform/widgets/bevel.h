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

} // namespace bevel

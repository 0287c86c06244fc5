#include "ui/bevel.h"

#include <QPainter>

namespace bevel {

void draw(QPainter &painter, const QRect &rect, int width, bool raised)
{
    const QColor topLeft = raised ? kHighlight : kShadow;
    const QColor bottomRight = raised ? kShadow : kHighlight;
    QRect ring = rect;
    for (int i = 0; i < width && ring.width() > 1 && ring.height() > 1; ++i) {
        painter.fillRect(QRect(ring.left(), ring.top(), ring.width(), 1), topLeft);
        painter.fillRect(QRect(ring.left(), ring.top(), 1, ring.height()), topLeft);
        painter.fillRect(QRect(ring.left() + 1, ring.bottom(), ring.width() - 1, 1), bottomRight);
        painter.fillRect(QRect(ring.right(), ring.top() + 1, 1, ring.height() - 1), bottomRight);
        ring.adjust(1, 1, -1, -1);
    }
}

void drawEtched(QPainter &painter, const QRect &rect)
{
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(kHighlight);
    painter.drawRect(rect.adjusted(1, 1, -1, -1));
    painter.setPen(kShadow);
    painter.drawRect(rect.adjusted(0, 0, -2, -2));
    painter.restore();
}

QPoint drawButtonFace(QPainter &painter, const QRect &rect, const QColor &face, bool pressed)
{
    painter.fillRect(rect, face);
    painter.save();
    painter.setPen(Qt::black);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect.adjusted(0, 0, -1, -1));
    painter.restore();

    const QRect inside = rect.adjusted(1, 1, -1, -1);
    if (!pressed) {
        draw(painter, inside, 2, true);
        return QPoint();
    }
    painter.fillRect(QRect(inside.topLeft(), QSize(inside.width(), 1)), kShadow);
    painter.fillRect(QRect(inside.topLeft(), QSize(1, inside.height())), kShadow);
    return QPoint(1, 1);
}

} // namespace bevel

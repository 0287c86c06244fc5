#include "ui/labellook.h"

#include <QPainter>
#include <QPalette>

BorderedLabel::BorderedLabel(const QString &text, const QColor &textColour, const QColor &background,
                             QWidget *parent)
    : QLabel(text, parent)
{
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, textColour);
    colours.setColor(QPalette::Window, background);
    setPalette(colours);
    setAutoFillBackground(true);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
}

void BorderedLabel::paintEvent(QPaintEvent *event)
{
    QLabel::paintEvent(event);
    QPainter painter(this);
    painter.setPen(Qt::black);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

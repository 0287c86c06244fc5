#pragma once

#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

// Puts a control of a window where the design draws it: its object name (by
// which tools and tests find it), its geometry in pixels (twips::rect) and
// its font.
template <typename Widget>
Widget *placeControl(Widget *widget, const QString &objectName, const QRect &geometry, const QFont &font)
{
    widget->setObjectName(objectName);
    widget->setGeometry(geometry);
    widget->setFont(font);
    return widget;
}

#pragma once

#include "ui/returnkey.h"

#include <QFont>
#include <QPushButton>
#include <QRect>
#include <QString>
#include <QWidget>

#include <type_traits>

// Puts a control of a window where its layout has it: its object name (by
// which tools and tests find it), its geometry in pixels (twips::rect) and
// its font. A push button is pressed by Return while it has the focus, as
// every command button of the programs is (returnkey.h).
template <typename Widget>
Widget *placeControl(Widget *widget, const QString &objectName, const QRect &geometry, const QFont &font)
{
    widget->setObjectName(objectName);
    widget->setGeometry(geometry);
    widget->setFont(font);
    if constexpr (std::is_base_of_v<QPushButton, Widget>)
        returnkey::pressWithReturn(widget);
    return widget;
}

#pragma once

#include <QProxyStyle>

// The old desktop's look where a window's layout depends on it, on top of
// the application's style: a group box's frame line runs through the middle
// of its title, so that controls placed just under the title stay clear of
// it; push buttons have a flat face in the button colour with the
// black outline and raised bevel of SSCommand, and a dotted focus rect.
// Set it on the widgets that need it: a widget's style does not pass to
// its children.
class DesignStyle : public QProxyStyle
{
    Q_OBJECT

public:
    // Wraps a fresh instance of the application's current style.
    DesignStyle();

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
};

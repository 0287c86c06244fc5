#include "ui/palette.h"

#include <QPalette>
#include <QWidget>

#include <array>

QColor paletteColor(int number)
{
    static constexpr std::array<QRgb, 16> kColours = {
        qRgb(0, 0, 0),     qRgb(0, 0, 128),     qRgb(0, 128, 0),   qRgb(0, 128, 128),
        qRgb(128, 0, 0),   qRgb(128, 0, 128),   qRgb(128, 128, 0), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 255),   qRgb(0, 255, 0),   qRgb(0, 255, 255),
        qRgb(255, 0, 0),   qRgb(255, 0, 255),   qRgb(255, 255, 0), qRgb(255, 255, 255),
    };
    if (number < 0 || number >= int(kColours.size()))
        return QColor(kColours[0]);
    return QColor(kColours[std::size_t(number)]);
}

void useWindowGrey(QWidget *window)
{
    const QColor grey = paletteColor(PaletteColour::LightGrey);
    QPalette colours = window->palette();
    colours.setColor(QPalette::Window, grey);
    colours.setColor(QPalette::Button, grey);
    window->setPalette(colours);
}

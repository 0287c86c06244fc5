#pragma once

#include <QColor>

class QWidget;

// The 16-colour palette of the old desktop, by number 0 to 15 (others give
// black). The windows take their colours from it: light grey is the colour
// of every window, the About window draws in yellow and dark grey, the
// encoding window's stage lights are navy, green and maroon.
enum class PaletteColour : int {
    Black = 0,
    Navy = 1,
    Green = 2,
    Teal = 3,
    Maroon = 4,
    Purple = 5,
    Olive = 6,
    LightGrey = 7,
    DarkGrey = 8,
    Blue = 9,
    Lime = 10,
    Cyan = 11,
    Red = 12,
    Magenta = 13,
    Yellow = 14,
    White = 15,
};

QColor paletteColor(int number);

inline QColor paletteColor(PaletteColour colour)
{
    return paletteColor(int(colour));
}

// Gives a window the light grey of every window, for its background and
// the faces of its buttons.
void useWindowGrey(QWidget *window);

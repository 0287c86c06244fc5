#pragma once

#include <QColor>

// The 16-colour palette of the old desktop, by number 0 to 15 (others give
// black). The windows take their colours from it: 7 is the light grey of
// every window, the About window draws in 14 and 8, the encoding window's
// stage lights are 1, 2 and 4.
QColor paletteColor(int number);

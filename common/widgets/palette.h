#pragma once

#include <QColor>

// The 16-colour palette of the old desktop, by number 0 to 15 (others give black).
QColor paletteColor(int number);

#pragma once

// Looking at what a widget paints, for the tests of the windows and controls.

#include <QColor>
#include <QImage>
#include <QRect>
#include <QWidget>

#include <functional>

// The widget as it paints itself, at its own size.
inline QImage renderWidget(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_RGB32);
    widget.render(&image);
    return image;
}

// True when some pixel of the area passes the test.
inline bool anyPixel(const QImage &image, const QRect &area, const std::function<bool(QColor)> &test)
{
    const QRect inside = area & image.rect();
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            if (test(image.pixelColor(x, y)))
                return true;
    return false;
}

inline bool anyPixel(const QImage &image, const std::function<bool(QColor)> &test)
{
    return anyPixel(image, image.rect(), test);
}

inline bool containsColour(const QImage &image, const QRect &area, const QColor &colour)
{
    return anyPixel(image, area, [&colour](QColor c) { return c == colour; });
}

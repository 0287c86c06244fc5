#pragma once

#include <QFont>
#include <QRect>
#include <QSize>
#include <QString>

// The windows' geometry is in twips (1/1440 inch) and their fonts in points. Both
// become device-independent pixels here, the one place of that conversion:
// 15 twips to a pixel at 96 dpi; Qt scales the pixels for high-density screens.
namespace twips {

inline constexpr int kPerPixel = 15;

constexpr int toPixels(int twips)
{
    // Rounded to the nearest pixel, halves away from zero.
    return twips >= 0 ? (twips + kPerPixel / 2) / kPerPixel : -((-twips + kPerPixel / 2) / kPerPixel);
}

inline QRect rect(int left, int top, int width, int height)
{
    return QRect(toPixels(left), toPixels(top), toPixels(width), toPixels(height));
}

inline QSize size(int width, int height)
{
    return QSize(toPixels(width), toPixels(height));
}

// A point size as pixels at 96 dpi, so that text keeps its size relative to
// the controls whatever dpi the display reports.
constexpr int pointsToPixels(double points)
{
    return int(points * 96.0 / 72.0 + 0.5);
}

// A font of the given family and point size.
QFont font(const QString &family, double points, bool bold = false, bool italic = false);

} // namespace twips

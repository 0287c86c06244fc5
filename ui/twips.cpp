#include "ui/twips.h"

namespace twips {

QFont font(const QString &family, double points, bool bold, bool italic)
{
    QFont f(family);
    f.setPixelSize(pointsToPixels(points));
    f.setBold(bold);
    f.setItalic(italic);
    f.setStyleStrategy(QFont::PreferAntialias);
    return f;
}

} // namespace twips

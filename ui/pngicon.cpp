#include "ui/pngicon.h"

#include <QImage>
#include <QImageReader>
#include <QPixmap>

QIcon pngIcon(const QString &path)
{
    QImageReader reader(path, "png");
    // Only the named format's reader, no plugin asked.
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

#include "ui/pngicon.h"

#include <QFile>
#include <QImage>
#include <QImageReader>

QPixmap pngPixmap(const QString &path)
{
    if (!QFile::exists(path))
        return QPixmap();
    QImageReader reader(path, "png");
    // Only the named format's reader, no plugin asked.
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    return picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
}

QIcon pngIcon(const QString &path)
{
    const QPixmap picture = pngPixmap(path);
    return picture.isNull() ? QIcon() : QIcon(picture);
}

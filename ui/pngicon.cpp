#include "ui/pngicon.h"

#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QPixmap>

QIcon pngIcon(const QString &path)
{
    if (!QFile::exists(path))
        return QIcon();
    QImageReader reader(path, "png");
    // Only the named format's reader, no plugin asked.
    reader.setAutoDetectImageFormat(false);
    const QImage picture = reader.read();
    return picture.isNull() ? QIcon() : QIcon(QPixmap::fromImage(picture));
}

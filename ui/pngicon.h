#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// An icon from a PNG picture compiled into the program (":/..."), read by
// Qt's own PNG reader. Asked for a picture the ordinary way, Qt first loads
// every image plugin installed (GIF, ICO, JPEG, ...) to ask each whether it
// reads the file, which at start-up takes longer than the picture itself.
// A picture that cannot be read gives a null icon, as QIcon does.
QIcon pngIcon(const QString &path);
// The same picture as a pixmap; a null pixmap when it cannot be read.
QPixmap pngPixmap(const QString &path);

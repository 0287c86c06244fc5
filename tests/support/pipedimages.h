#pragma once

#include <QString>
#include <QStringList>

// Disc images that are whole but for a pipe in one of the places where an
// image names a file (the image itself, the .bin of a CUE sheet, a FILE or
// CDTEXTFILE of a sheet, a data file of a TOC). Opening such a pipe would
// wait for a writer for good, so a look-up or a rip of one shows whether
// every file an image names is checked first.
namespace pipedimages {

// The rows of a data table: the image to link as a drive ("image") and the
// files that are made pipes ("pipes").
void addRows();

// Writes every image of the rows into the folder and makes the given files
// pipes; false (with a test failure noted) when that fails.
bool write(const QString &folder, const QStringList &pipes);

} // namespace pipedimages

#pragma once

#include <QByteArray>
#include <QString>

// A folder whose name is not UTF-8 text, made and entered by its bytes: Qt
// decodes such a name lossily (U+FFFD), so a QString path built from it
// names another folder.
namespace latin1folder {

// The bytes of the Latin-1 name "laté".
inline const QByteArray kName = QByteArrayLiteral("lat\xe9");

// Makes the folder kName in the parent; its host path as bytes, or empty
// when the file system refuses such a name (the caller skips).
QByteArray make(const QString &parent);

// A file written and read by the bytes of its path; false or empty on failure.
bool writeFile(const QByteArray &path, const QByteArray &content);
QByteArray readFile(const QByteArray &path);

// Removes the folder made by make() with the files in it: Qt cannot, as it
// would remove by the lossy name.
void remove(const QByteArray &folder);

// The working directory's bytes, to come back to after a chdir.
QByteArray currentFolder();

} // namespace latin1folder

#pragma once

#include "platform/dos/drives.h"
#include "platform/system/result.h"

#include <QChar>
#include <QString>

namespace platform {

// The current drive and folder, as DOS keeps them: one current folder per
// drive, of which the current drive's is the process's working directory.
// The calls that take a drive table use it instead of reading the table.

// The process's working directory as a host path, or why it cannot be used:
// its name is not UTF-8 text (decoded, it would name another folder), or it
// is gone. Every use of the current folder starts here, never from a lossy
// decoding of the directory's name.
Result<QString> currentHostFolder();

// The current folder with its drive, "c:\windows\temp".
Result<QString> currentDosFolder();
Result<QString> currentDosFolder(const DriveTable &table);

// The current folder of the drive of this letter, "d:\music" (its root when
// none was made current).
Result<QString> currentDosFolderOn(QChar letter, const DriveTable &table);

// Makes the drive of this letter current, at that drive's current folder
// (its root until a folder on it was made current).
Status setCurrentDrive(QChar letter);

// Makes the folder the current folder of its drive; when that drive is the
// current drive, the process's working directory moves there too.
Status setCurrentFolder(const QString &dosFolder);

// Makes the folder's drive the current drive, then the folder current, as
// "d:" followed by "cd d:\music" did; a folder without a drive letter is
// taken on the current drive.
Status enterFolder(const QString &dosFolder);

} // namespace platform

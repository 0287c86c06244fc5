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

// The DOS path completed as DOS completes it: a path without a drive letter
// is taken on the current drive, a path without a leading backslash in the
// current folder of its drive ("x.wav" in c:\temp gives "c:\temp\x.wav",
// "\x.wav" gives "c:\x.wav"). A full path (isFullDosPath) stays as it is.
Result<QString> fullDosPath(const QString &dosPath, const DriveTable &table);

// DOS path -> host path: the path completed as above, then taken through
// the drive table as fullDosPathToHost (dospath.h) does.
Result<QString> toHostPath(const QString &dosPath);
Result<QString> toHostPath(const QString &dosPath, const DriveTable &table);

// A file name argument of a tool: a host absolute path ("/tmp/x.wav") as it
// is, anything else as a DOS path, relative to the current folder. A name in
// it that cannot stand in a DOS path is refused, in host paths too.
Result<QString> resolveFileArgument(const QString &argument);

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

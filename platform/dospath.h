#pragma once

#include "platform/drives.h"
#include "platform/result.h"

#include <QString>

namespace platform {

// DOS path -> host path. The drive letter goes through the drive table; a
// path without one is taken on the current drive, a path without a leading
// backslash in the current folder. Each name is matched exactly, or else
// without regard to case; names that do not exist (a file about to be
// written) are kept as given. "." and ".." are resolved and never climb
// above the drive's root. '/' separates names as '\' does.
Result<QString> toHostPath(const QString &dosPath);
Result<QString> toHostPath(const QString &dosPath, const DriveTable &table);

// Host path -> DOS path: the fixed-disk drive whose folder is the longest
// prefix of the path, then the rest joined with backslashes. A drive root is
// written "c:\", any other folder without a trailing backslash. A name that
// cannot stand in a DOS path or a settings line is refused.
Result<QString> toDosPath(const QString &hostPath);
Result<QString> toDosPath(const QString &hostPath, const DriveTable &table);

// A file name argument of a tool: a host absolute path ("/tmp/x.wav") as it
// is, anything else as a DOS path.
Result<QString> resolveFileArgument(const QString &argument);

// Why a host file name cannot stand in a DOS path (backslash, double quote,
// control character), or an empty string when it can.
QString unfitNameReason(const QString &name);

// Joins a DOS folder and a name with one backslash, also when the folder
// already ends in one (a drive root such as c:\).
QString joinDos(const QString &folder, const QString &name);

} // namespace platform

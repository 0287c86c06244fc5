#pragma once

#include "platform/result.h"

#include <QString>

#include <optional>

namespace platform {

// File look-ups by DOS name. Only ordinary files count: folders, devices and
// hidden files (names beginning with a dot) are treated as absent. On a
// CD-ROM drive the root holds one TrackNN.cda per audio track of the disc.

// Does an ordinary file of this DOS name exist?
bool fileExists(const QString &dosName);

// The name (without folder) of the first file matching a DOS pattern
// ("d:\*.cda", "c:\cdda\cdda.exe"); '*' and '?' are wildcards, case is
// ignored. Nothing when no file matches or the folder cannot be read.
std::optional<QString> findFirstFile(const QString &dosPattern);

// All matching names, sorted.
QStringList findFiles(const QString &dosPattern);

// Deletes the file of this DOS name.
Status deleteFile(const QString &dosName);

// True when the name matches the DOS pattern ('*', '?', case ignored).
bool matchesDosPattern(const QString &name, const QString &pattern);

} // namespace platform

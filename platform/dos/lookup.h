#pragma once

#include "platform/system/result.h"

#include <QString>

#include <optional>

namespace platform {

// File look-ups by DOS name. Only ordinary files count: folders, devices and
// hidden files are treated as absent (the rules for names are stated in
// platform/dos/dospath.h). On a CD-ROM drive the root holds one TrackNN.cda per
// audio track of the disc. Each look-up reads the drive table once.

// Does an ordinary file of this DOS name exist?
bool fileExists(const QString &dosName);

// The name (without folder) of the first file matching a DOS pattern
// ("d:\*.cda", "c:\cdda\cdda.exe"); '*' and '?' are wildcards, case is
// ignored. Nothing when no file matches or the folder cannot be read.
std::optional<QString> findFirstFile(const QString &dosPattern);

// All matching names, sorted.
QStringList findFiles(const QString &dosPattern);

// Which file a name stands for, and when it last changed: two stamps of
// the same name differ once the file has been replaced or written to.
struct FileStamp
{
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 changedNs = 0;  // status change (ctime), in ns
    qint64 modifiedNs = 0; // content change (mtime), in ns

    friend bool operator==(const FileStamp &, const FileStamp &) = default;
};

// The stamp of the ordinary file of this DOS name; nothing when there is
// none (a link is not followed).
std::optional<FileStamp> fileStamp(const QString &dosName);

// Deletes the file of this DOS name.
Status deleteFile(const QString &dosName);

} // namespace platform

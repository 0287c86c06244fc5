#include "platform/dos/lookup.h"

#include "platform/disc/cdrom.h"
#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/drives.h"
#include "platform/system/visibletext.h"

#include <QFile>

#include <sys/stat.h>

namespace platform {

namespace {

bool hasWildcard(const QString &name)
{
    return name.contains(u'*') || name.contains(u'?');
}

// The names the root of a CD-ROM drive shows: Track01.cda ...
QStringList trackFileNames(const Drive &drive)
{
    QStringList names;
    for (int track : cdrom::audioTracks(drive.target))
        names.append(QStringLiteral("Track%1.cda").arg(track, 2, 10, QChar(u'0')));
    return names;
}

// The ordinary files of a folder (a CD-ROM drive's root included) matching
// the pattern; with firstOnly, a name without wildcards stops at the first.
QStringList matchingFiles(const QString &dosPattern, bool firstOnly)
{
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return {};
    const DosPathSplit split = splitLastName(dosPattern);
    if (split.name.isEmpty())
        return {};

    if (startsWithDriveLetter(dosPattern)) {
        const Result<Drive> drive = table->drive(dosPattern.at(0));
        if (drive && drive->kind == DriveKind::CdRom) {
            const QString rest = split.folder.mid(2);
            if (!rest.isEmpty() && rest != QStringLiteral("\\") && rest != QStringLiteral("/"))
                return {}; // a CD-ROM drive has no folders
            QStringList tracks = trackFileNames(*drive);
            tracks.removeIf([&](const QString &name) { return !matchesDosPattern(name, split.name); });
            return tracks;
        }
    }

    const Result<QString> folder = toHostPath(split.folder.isEmpty() ? QStringLiteral(".") : split.folder,
                                              table.value());
    if (!folder)
        return {};
    if (firstOnly && !hasWildcard(split.name)) {
        const auto found = matchNameInFolder(folder.value(), split.name, EntryFilter::VisibleFiles);
        return found ? QStringList{*found} : QStringList();
    }
    return matchPatternInFolder(folder.value(), split.name, EntryFilter::VisibleFiles);
}

} // namespace

QStringList findFiles(const QString &dosPattern)
{
    return matchingFiles(dosPattern, false);
}

std::optional<QString> findFirstFile(const QString &dosPattern)
{
    const QStringList found = matchingFiles(dosPattern, true);
    if (found.isEmpty())
        return std::nullopt;
    return found.first();
}

bool fileExists(const QString &dosName)
{
    if (hasWildcard(splitLastName(dosName).name))
        return false;
    return findFirstFile(dosName).has_value();
}

std::optional<FileStamp> fileStamp(const QString &dosName)
{
    const Result<QString> host = toHostPath(dosName);
    struct stat info;
    if (!host || lstat(QFile::encodeName(host.value()).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    constexpr qint64 kNsPerSecond = 1000000000;
    return FileStamp{quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
                     qint64(info.st_ctim.tv_sec) * kNsPerSecond + info.st_ctim.tv_nsec,
                     qint64(info.st_mtim.tv_sec) * kNsPerSecond + info.st_mtim.tv_nsec};
}

Status deleteFile(const QString &dosName)
{
    const Result<QString> host = toHostPath(dosName);
    if (!host)
        return Status::failure(host.error());
    QFile file(host.value());
    if (!file.remove())
        return Status::failure(QStringLiteral("Cannot delete %1: %2.").arg(visibleText(dosName), file.errorString()));
    return success();
}

} // namespace platform

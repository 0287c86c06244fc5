#include "platform/dos/foldertree.h"

#include "platform/disc/boundedlook.h"
#include "platform/disc/cdrom.h"
#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <mutex>

#include <dirent.h>

namespace platform {

namespace {

Result<FolderTree> refused(const QString &message)
{
    return Result<FolderTree>::failure(message);
}

// Empty when the host folder can be listed, else the system's reason.
QString listingFault(const QString &hostFolder)
{
    DIR *dir = ::opendir(QFile::encodeName(hostFolder).constData());
    if (!dir)
        return systemError(errno);
    ::closedir(dir);
    return {};
}

// Why the folder cannot be listed, in the words of readFolderTree, or an
// empty string when it can.
QString folderFault(const QString &hostFolder, const QString &dosFolder)
{
    const QFileInfo info(hostFolder);
    if (!info.exists())
        return QStringLiteral("The folder %1 does not exist.").arg(visibleText(dosFolder));
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder.").arg(visibleText(dosFolder));
    if (const QString fault = listingFault(hostFolder); !fault.isEmpty())
        return QStringLiteral("The folder %1 cannot be read: %2.").arg(visibleText(dosFolder), fault);
    return {};
}

struct BeforeFoldersListed
{
    std::mutex mutex;
    std::function<void(const QString &)> hook;
};

BeforeFoldersListed &beforeFoldersListed()
{
    static BeforeFoldersListed before;
    return before;
}

// The DOS path with a drive letter: one without takes the current drive's.
Result<QString> withDriveLetter(const QString &dosFolder, const DriveTable &table)
{
    if (startsWithDriveLetter(dosFolder))
        return dosFolder;
    const Result<QString> current = currentDosFolder(table);
    if (!current)
        return current;
    return current->left(2) + dosFolder;
}

// A CD-ROM drive shows its root alone, and only when it holds a disc.
Result<FolderTree> cdromTree(const Drive &drive, const QString &dosFolder)
{
    const QString rest = dosFolder.mid(2);
    if (!rest.isEmpty() && rest != QStringLiteral("\\") && rest != QStringLiteral("/") && rest != QStringLiteral("."))
        return refused(QStringLiteral("Drive %1: is a CD-ROM drive; it has no folder %2.")
                           .arg(drive.letter)
                           .arg(visibleText(dosFolder)));
    // Looked at off the window's thread, and not for longer than a drive
    // may take to answer: a device or an image that hangs freezes no window.
    const std::optional<bool> holdsDisc =
        lookWithin<bool>([target = drive.target] { return !cdrom::tableOfContents(target).isEmpty(); });
    if (!holdsDisc)
        return refused(QStringLiteral("Drive %1: did not answer within %2 seconds.")
                           .arg(drive.letter)
                           .arg(std::chrono::duration_cast<std::chrono::seconds>(kDriveLookBound).count()));
    if (!*holdsDisc)
        return refused(QStringLiteral("Drive %1: holds no disc that can be read.").arg(drive.letter));
    return FolderTree{drive.root(), {FolderLine{FolderLine::Kind::Current, 0, drive.root(), drive.root(), {}}}, {}};
}

} // namespace

int FolderTree::currentLine() const
{
    for (int i = 0; i < lines.size(); ++i) {
        if (lines.at(i).kind == FolderLine::Kind::Current)
            return i;
    }
    return -1;
}

Result<FolderTree> readFolderTree(const QString &dosFolder, const DriveTable &table)
{
    Result<FolderTree> tree = readFolderPath(dosFolder, table);
    if (!tree || tree->hostFolder.isEmpty())
        return tree;
    const Result<QList<FolderLine>> inside = readFoldersInside(tree.value());
    if (!inside)
        return refused(inside.error());
    tree.value().lines.append(inside.value());
    return tree;
}

Result<FolderTree> readFolderPath(const QString &dosFolder, const DriveTable &table)
{
    const Result<QString> full = withDriveLetter(dosFolder, table);
    if (!full)
        return refused(full.error());
    const Result<Drive> drive = table.drive(full->at(0));
    if (!drive)
        return refused(drive.error());
    if (drive->kind == DriveKind::CdRom)
        return cdromTree(drive.value(), full.value());

    // Resolving matches each name as DOS would and refuses one that cannot
    // stand in a DOS path; the host path it gives runs from the drive's
    // folder through the host's own names.
    const Result<QString> host = resolveFileArgument(full.value());
    if (!host)
        return refused(host.error());
    if (const QString fault = folderFault(host.value(), full.value()); !fault.isEmpty())
        return refused(fault);

    const QString target = drive->target;
    const QStringList names = host->mid(target.size()).split(u'/', Qt::SkipEmptyParts);

    FolderTree tree;
    tree.folder = drive->root() + names.join(u'\\');
    tree.hostFolder = host.value();
    const auto openKind = [&](int depth) {
        return depth == names.size() ? FolderLine::Kind::Current : FolderLine::Kind::Above;
    };
    tree.lines.append({openKind(0), 0, drive->root(), drive->root(), {}});
    for (int i = 0; i < names.size(); ++i) {
        const QString folder = drive->root() + names.mid(0, i + 1).join(u'\\');
        tree.lines.append({openKind(i + 1), i + 1, visibleText(names.at(i)), folder, {}});
    }
    return tree;
}

Result<QList<FolderLine>> readFoldersInside(const FolderTree &path)
{
    std::function<void(const QString &)> hook;
    {
        const std::lock_guard lock(beforeFoldersListed().mutex);
        hook = beforeFoldersListed().hook;
    }
    if (hook)
        hook(path.hostFolder);

    // Hidden folders stay hidden, as the host's own tools keep them; a name
    // that is not UTF-8 text is not listed at all.
    const QStringList inside = QDir(path.hostFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot,
                                                               QDir::Name | QDir::IgnoreCase);
    // A folder that went, or was locked, before or while it was listed lists
    // nothing or part of itself: it is refused, not shown empty.
    if (const QString fault = folderFault(path.hostFolder, path.folder); !fault.isEmpty())
        return Result<QList<FolderLine>>::failure(fault);

    const int depth = path.lines.isEmpty() ? 0 : path.lines.last().depth + 1;
    QList<FolderLine> lines;
    lines.reserve(inside.size());
    for (const QString &name : inside) {
        FolderLine line{FolderLine::Kind::Inside, depth, visibleText(name), {}, {}};
        line.refusal = unfitNameMessage(name, path.folder);
        if (line.refusal.isEmpty())
            line.dosFolder = joinDos(path.folder, name);
        lines.append(line);
    }
    return lines;
}

void setBeforeFoldersListedHook(std::function<void(const QString &hostFolder)> hook)
{
    const std::lock_guard lock(beforeFoldersListed().mutex);
    beforeFoldersListed().hook = std::move(hook);
}

Result<QString> startingFolder(const DriveTable &table)
{
    const Result<QString> current = currentDosFolder(table);
    if (current)
        return current;
    for (const Drive &drive : table.drives()) {
        if (drive.kind == DriveKind::FixedDisk)
            return drive.root();
    }
    return current;
}

} // namespace platform

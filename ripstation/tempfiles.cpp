#include "ripstation/tempfiles.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/hostfolder.h"
#include "platform/dos/lookup.h"
#include "platform/system/privatefolder.h"
#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"
#include "settings/tempsettings.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <utility>

#include <unistd.h>

using platform::Status;

QString tempFileName(const QString &folder, const QString &name)
{
    return platform::joinDos(folder, name);
}

QString tempWavName(const QString &folder, int k)
{
    return tempFileName(folder, QStringLiteral("tmpfil%1.wav").arg(k));
}

QString mp3FileName(const QString &mp3Folder, int track)
{
    return platform::joinDos(mp3Folder, QStringLiteral("track%1.mp3").arg(track));
}

Status sweepTempWavs(const QString &folder)
{
    QStringList failures;
    for (int n = 1; n <= kMaxTempWavs; ++n) {
        const QString name = tempWavName(folder, n);
        if (!platform::fileExists(name))
            continue;
        if (Status deleted = platform::deleteFile(name); !deleted)
            failures.append(deleted.error());
    }
    if (failures.isEmpty())
        return platform::success();
    return Status::failure(QStringLiteral("Some temporary WAV files could not be deleted:\n") + failures.join(u'\n'));
}

Status sweepTempFolder()
{
    const platform::Result<QString> folder = readTempFolder();
    if (!folder)
        return Status::failure(folder.error());
    // Held while the sweep runs, so that no job starts in the folder meanwhile.
    platform::FolderLock lock;
    if (const platform::Result<QString> host = platform::toHostPath(folder.value()); host) {
        lock = platform::FolderLock::tryTake(host.value());
        if (lock.state() == platform::FolderLock::State::HeldElsewhere)
            return platform::success();
    }
    return sweepTempWavs(folder.value());
}

namespace {

// checkTempFolder, giving the host folder checked.
platform::Result<QString> checkedTempFolder(const QString &folder)
{
    using Checked = platform::Result<QString>;
    // An empty folder is the root of the current drive, as the names show.
    const QString dosFolder = folder.isEmpty() ? QStringLiteral("\\") : folder;
    const QString shown = platform::visibleText(dosFolder);
    const platform::Result<QString> host = platform::toHostPath(dosFolder);
    if (!host)
        return Checked::failure(QStringLiteral("The temporary folder %1 cannot be used. %2").arg(shown, host.error()));
    if (!QFileInfo(host.value()).isDir())
        return Checked::failure(
            QStringLiteral("The temporary folder %1 does not exist. Choose another Temp Dir. in Setup.").arg(shown));
    if (access(QFile::encodeName(host.value()).constData(), W_OK | X_OK) != 0)
        return Checked::failure(platform::withHostFolder(
            QStringLiteral("The temporary folder %1 cannot be written: %2.").arg(shown, platform::systemError(errno)),
            dosFolder));
    // Others who could add or swap entries there could choose what the
    // batch files run or what the WAV files become.
    if (const QString why = platform::whyNotPrivate(host.value()); !why.isEmpty())
        return Checked::failure(platform::withHostFolder(
            QStringLiteral("The temporary folder %1 cannot be used: %2. A job keeps its files only in a folder that "
                           "nobody else can change; choose another Temp Dir. in Setup.")
                .arg(shown, why),
            dosFolder));
    return host;
}

} // namespace

Status checkTempFolder(const QString &folder)
{
    const platform::Result<QString> checked = checkedTempFolder(folder);
    return checked ? platform::success() : Status::failure(checked.error());
}

platform::Result<platform::FolderLock> takeTempFolder(const QString &folder)
{
    using Taken = platform::Result<platform::FolderLock>;
    const QString shown = platform::visibleText(folder);
    if (const QString fault = tempFolderTextFault(folder); !fault.isEmpty())
        return Taken::failure(QStringLiteral("The temporary folder %1 cannot be used: %2. Choose another Temp Dir. "
                                             "in Setup.")
                                  .arg(folder.isEmpty() ? QStringLiteral("\"\"") : shown, fault));
    const platform::Result<QString> host = checkedTempFolder(folder);
    if (!host)
        return Taken::failure(host.error());
    platform::FolderLock lock = platform::FolderLock::tryTake(host.value());
    if (lock.state() == platform::FolderLock::State::HeldElsewhere)
        return Taken::failure(platform::withHostFolder(
            QStringLiteral("The temporary folder %1 is in use by another job, in another Ripstation window. Let "
                           "that job end first, or choose another Temp Dir. in Setup.")
                .arg(shown),
            folder));
    return Taken(std::move(lock));
}

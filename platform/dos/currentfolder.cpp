#include "platform/dos/currentfolder.h"

#include "platform/dos/dospath.h"
#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include <unistd.h>

namespace platform {

namespace {

// DOS keeps a current folder per drive; the current drive's is the working
// directory itself, the others are remembered here as host folders.
QHash<QChar, QString> &rememberedFolders()
{
    static QHash<QChar, QString> folders;
    return folders;
}

QChar &chosenDrive()
{
    static QChar letter; // null until a drive was made current
    return letter;
}

Result<Drive> fixedDrive(const DriveTable &table, QChar letter)
{
    const Result<Drive> drive = table.drive(letter);
    if (drive && drive->kind != DriveKind::FixedDisk)
        return Result<Drive>::failure(
            QStringLiteral("Drive %1: is a CD-ROM drive; it cannot be made the current drive.").arg(letter.toLower()));
    return drive;
}

// The DOS form of the working directory cwd. It may lie on several drives
// (z: holds them all): the drive made current names it.
Result<QString> dosFolderOf(const QString &cwd, const DriveTable &table)
{
    if (!chosenDrive().isNull()) {
        if (const Result<Drive> drive = table.drive(chosenDrive()); drive) {
            if (const Result<QString> dos = toDosPathOn(cwd, drive.value()); dos)
                return dos;
        }
    }
    return toDosPath(cwd, table);
}

} // namespace

Result<QString> currentHostFolder()
{
    const std::unique_ptr<char, decltype(&std::free)> cwd(getcwd(nullptr, 0), &std::free);
    if (!cwd)
        return Result<QString>::failure(
            QStringLiteral("The current folder cannot be used: %1.").arg(systemError(errno)));
    const QByteArrayView bytes(cwd.get());
    if (!bytes.isValidUtf8())
        return Result<QString>::failure(
            QStringLiteral("The current folder %1 cannot be used: its name is not UTF-8 text.").arg(visibleText(bytes)));
    return QString::fromUtf8(bytes);
}

Result<QString> currentDosFolder()
{
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return Result<QString>::failure(table.error());
    return currentDosFolder(table.value());
}

Result<QString> currentDosFolder(const DriveTable &table)
{
    const Result<QString> host = currentHostFolder();
    if (!host)
        return host;
    return dosFolderOf(host.value(), table);
}

Result<QString> currentDosFolderOn(QChar letter, const DriveTable &table)
{
    letter = letter.toLower();
    const Result<QString> host = currentHostFolder();
    // The current drive's folder is the working directory, also when that
    // cannot be used: never its root instead.
    if (!host && (chosenDrive().isNull() || chosenDrive() == letter))
        return host;
    if (host) {
        if (const Result<QString> current = dosFolderOf(host.value(), table); current && current->at(0) == letter)
            return current;
    }
    const Result<Drive> drive = table.drive(letter);
    if (!drive)
        return Result<QString>::failure(drive.error());
    const auto remembered = rememberedFolders().constFind(letter);
    if (remembered != rememberedFolders().constEnd() && QFileInfo(*remembered).isDir()) {
        if (const Result<QString> dos = toDosPathOn(*remembered, drive.value()); dos)
            return dos;
    }
    return drive->root();
}

Result<QString> fullDosPath(const QString &dosPath, const DriveTable &table)
{
    if (isFullDosPath(dosPath))
        return dosPath;
    const bool namesDrive = startsWithDriveLetter(dosPath);
    const QString rest = namesDrive ? dosPath.mid(2) : dosPath;
    // Relative to the current folder of the named drive, or of the current one.
    const Result<QString> base = namesDrive ? currentDosFolderOn(dosPath.at(0), table) : currentDosFolder(table);
    if (!base)
        return base;
    if (rest.startsWith(u'\\') || rest.startsWith(u'/'))
        return base->left(2) + rest; // from the root of the current drive
    return joinDos(base.value(), rest);
}

Result<QString> toHostPath(const QString &dosPath)
{
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return Result<QString>::failure(table.error());
    return toHostPath(dosPath, table.value());
}

Result<QString> toHostPath(const QString &dosPath, const DriveTable &table)
{
    const Result<QString> full = fullDosPath(dosPath, table);
    if (!full)
        return full;
    return fullDosPathToHost(full.value(), table);
}

Result<QString> resolveFileArgument(const QString &argument)
{
    if (const QString refused = unfitNameInArgument(argument); !refused.isEmpty())
        return Result<QString>::failure(refused);
    if (argument.startsWith(u'/'))
        return QDir::cleanPath(argument);
    return toHostPath(argument);
}

Status setCurrentDrive(QChar letter)
{
    letter = letter.toLower();
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return Status::failure(table.error());
    const Result<Drive> drive = fixedDrive(table.value(), letter);
    if (!drive)
        return Status::failure(drive.error());

    if (const Result<QString> host = currentHostFolder(); host) {
        if (const Result<QString> current = dosFolderOf(host.value(), table.value()); current)
            rememberedFolders().insert(current->at(0), host.value());
    }
    QString folder = rememberedFolders().value(letter, drive->target);
    if (!QFileInfo(folder).isDir())
        folder = drive->target;
    if (!QDir::setCurrent(folder))
        return Status::failure(QStringLiteral("Cannot make drive %1: current: its folder %2 cannot be entered.")
                                   .arg(letter)
                                   .arg(visibleText(folder)));
    chosenDrive() = letter;
    return success();
}

Status setCurrentFolder(const QString &dosFolder)
{
    const Result<DriveTable> table = DriveTable::load();
    if (!table)
        return Status::failure(table.error());
    const Result<QString> host = toHostPath(dosFolder, table.value());
    if (!host)
        return Status::failure(host.error());
    if (!QFileInfo(host.value()).isDir())
        return Status::failure(QStringLiteral("The folder %1 does not exist.").arg(visibleText(dosFolder)));

    const Result<QString> current = currentDosFolder(table.value());
    const QChar letter = startsWithDriveLetter(dosFolder) ? dosFolder.at(0).toLower()
                         : current                        ? current->at(0)
                                                          : QChar();
    if (current && current->at(0) != letter) {
        rememberedFolders().insert(letter, host.value());
        return success();
    }
    if (!QDir::setCurrent(host.value()))
        return Status::failure(QStringLiteral("The folder %1 cannot be entered.").arg(visibleText(dosFolder)));
    return success();
}

Status enterFolder(const QString &dosFolder)
{
    if (startsWithDriveLetter(dosFolder)) {
        if (Status entered = setCurrentDrive(dosFolder.at(0)); !entered)
            return entered;
    }
    return setCurrentFolder(dosFolder);
}

} // namespace platform

// DOS path mapping, both ways, on a small drive table of its own: c: (the
// home's drive_c, with a few names that differ only in case), d: a second
// folder and e: a disc image. A DOS path maps to a host path on its drive
// (".." never climbs above the root); a host path that maps to a DOS path
// maps back to itself. Also the rules for names and drive texts, DOS
// patterns, and the tools' file-name arguments.
#include "fuzz/support/scratchhome.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/drives.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fuzzer/FuzzedDataProvider.h>

namespace {

const platform::DriveTable &driveTable()
{
    static const platform::DriveTable table = [] {
        const QString c = fuzz::driveC();
        for (const char *folder : {"windows/temp", "Music/Old", "music", "cdda", "a b"})
            QDir().mkpath(c + u'/' + QLatin1String(folder));
        for (const char *file : {"cdda/cdda.exe", "cdda/CDDA.EXE", "windows/temp/tmpfil1.wav", "readme", ".hidden"})
            fuzz::writeBytes(c + u'/' + QLatin1String(file), "x");
        const QString d = fuzz::scratchHome() + QStringLiteral("/drive_d");
        QDir().mkpath(d + QStringLiteral("/mp3"));
        fuzz::linkDrive('d', d);
        fuzz::writeBytes(fuzz::scratchHome() + QStringLiteral("/disc.cue"), "");
        fuzz::linkDrive('e', fuzz::scratchHome() + QStringLiteral("/disc.cue"));
        return platform::DriveTable::read(fuzz::dosdevices()).value();
    }();
    return table;
}

bool liesOn(const QString &hostPath, const platform::Drive &drive)
{
    return hostPath == drive.target || hostPath.startsWith(drive.target + u'/');
}

void checkDosToHost(const QString &dosPath)
{
    const platform::Result<QString> host = platform::toHostPath(dosPath, driveTable());
    if (!host)
        return;
    // The drive the path names, or c:, the current one.
    const QChar letter = platform::startsWithDriveLetter(dosPath) ? dosPath.at(0).toLower() : QChar(u'c');
    const platform::Result<platform::Drive> drive = driveTable().drive(letter);
    if (!drive || !liesOn(host.value(), drive.value()))
        fuzz::finding("a DOS path maps off its drive", dosPath + QStringLiteral(" -> ") + host.value());
}

void checkHostToDos(const QString &hostPath)
{
    const platform::Result<QString> dos = platform::toDosPath(hostPath, driveTable());
    if (!dos)
        return;
    if (!platform::startsWithDriveLetter(dos.value()))
        fuzz::finding("a host path maps to a DOS path without a drive", dos.value());
    const platform::Result<QString> back = platform::toHostPath(dos.value(), driveTable());
    if (!back)
        fuzz::finding("a DOS path made from a host path does not map back", dos.value() + u' ' + back.error());
    // An absolute path of names that exists comes back as it was written; a
    // name not there yet may stand for another that differs in case only,
    // as DOS names do.
    if (hostPath.startsWith(u'/') && QDir::cleanPath(hostPath) == hostPath && QFileInfo::exists(hostPath)
        && back.value() != hostPath)
        fuzz::finding("a host path does not come back from its DOS path",
                      hostPath + QStringLiteral(" -> ") + dos.value() + QStringLiteral(" -> ") + back.value());
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    driveTable();
    // Paths without a drive are taken in the current folder: c:\.
    fuzz::enterDriveC(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::string first = input.ConsumeRandomLengthString(512);
    const std::string second = input.ConsumeRandomLengthString(256);
    const QString text = QString::fromUtf8(first.data(), qsizetype(first.size()));
    const QString other = QString::fromUtf8(second.data(), qsizetype(second.size()));

    checkDosToHost(text);
    checkHostToDos(fuzz::driveC() + u'/' + text);
    checkHostToDos(text);

    const platform::DosPathSplit split = platform::splitLastName(text);
    if (!text.endsWith(split.name) || split.name.contains(u'\\') || split.name.contains(u'/'))
        fuzz::finding("a path's last name is cut wrongly", text);
    platform::joinDos(split.folder, split.name);
    platform::matchesDosPattern(other, text.left(64));
    platform::unfitNameMessage(text, other);
    platform::startsWithDriveLetter(text);
    platform::driveKindOf(text);

    // A tool's argument as bytes, then as a file name.
    const platform::Result<QString> argument = platform::argumentText(QByteArrayView(first.data(), qsizetype(first.size())));
    if (argument) {
        const platform::Result<QString> file = platform::resolveFileArgument(argument.value());
        if (file && !file->startsWith(u'/'))
            fuzz::finding("a file argument resolves to a relative path", argument.value() + QStringLiteral(" -> ") + file.value());
    }
    return 0;
}

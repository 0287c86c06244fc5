// ripstation-home: prepares the platform home for the launchers and the run
// script, and answers what they need to know of it, so that the rules of
// where the home is and how it is laid out stay in the platform alone.
//
//   ripstation-home prepare          lays out the home when it is missing, makes
//                                    the program folder c:\ripstatn, prints its
//                                    host path
//   ripstation-home home             prints the home's path
//   ripstation-home cdrom-drives     prints the CD-ROM drives of the table ("d:")
//   ripstation-home optical-devices  prints the optical drives present (/dev/sr0)
//   ripstation-home add-cdrom PATH   links a device or disc image as the first
//                                    free letter from d: on, prints it ("d:")

#include "platform/disc/cdrom.h"
#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/drives.h"
#include "platform/dos/home.h"
#include "platform/dos/homepath.h"
#include "platform/system/visibletext.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

// Ripstation's program folder: both programs start there, so they share
// their settings files.
const char kProgramFolder[] = "c:\\ripstatn";

const char kUsage[] =
    "Usage: ripstation-home prepare | home | cdrom-drives | optical-devices | add-cdrom PATH\n"
    "\n"
    "  prepare          lay out the platform home when it is missing, make the\n"
    "                   program folder c:\\ripstatn and print its host path\n"
    "  home             print the platform home's path\n"
    "  cdrom-drives     print the CD-ROM drives of the drive table, one a line (d:)\n"
    "  optical-devices  print the optical drives present, one a line (/dev/sr0)\n"
    "  add-cdrom PATH   link a CD-ROM device or a disc image (.cue, .toc, .nrg) as\n"
    "                   the first free drive letter from d: on and print it (d:)\n";

void printLine(std::FILE *to, const QString &text)
{
    std::fputs(qPrintable(text + u'\n'), to);
}

int fail(const QString &message)
{
    printLine(stderr, QStringLiteral("ripstation-home: ") + message);
    return 1;
}

int prepare()
{
    const platform::Result<QString> home = platform::ensureHome();
    if (!home)
        return fail(home.error());
    const platform::Result<QString> folder = platform::toHostPath(QString::fromLatin1(kProgramFolder));
    if (!folder)
        return fail(folder.error());
    if (!QDir().mkpath(folder.value()) || !QFileInfo(folder.value()).isDir())
        return fail(QStringLiteral("Cannot create the program folder %1 (%2).")
                        .arg(QString::fromLatin1(kProgramFolder), platform::visibleText(folder.value())));
    printLine(stdout, folder.value());
    return 0;
}

int cdromDrives()
{
    const platform::Result<platform::DriveTable> table = platform::DriveTable::load();
    if (!table)
        return fail(table.error());
    for (const platform::Drive &drive : table->cdromDrives())
        printLine(stdout, QString(drive.letter) + u':');
    return 0;
}

int addCdRom(const QString &target)
{
    const platform::Result<QString> home = platform::ensureHome();
    if (!home)
        return fail(home.error());
    const platform::Result<QChar> letter = platform::addCdRomDrive(platform::dosdevicesPath(), target);
    if (!letter)
        return fail(letter.error());
    printLine(stdout, QString(letter.value()) + u':');
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const platform::Result<QStringList> arguments = platform::programArguments(argc, argv);
    if (!arguments)
        return fail(arguments.error());
    const QStringList &args = arguments.value();
    const QString command = args.value(0);

    if (command == QLatin1String("--help") || command == QLatin1String("-h")) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (command == QLatin1String("prepare") && args.size() == 1)
        return prepare();
    if (command == QLatin1String("home") && args.size() == 1) {
        printLine(stdout, platform::homePath());
        return 0;
    }
    if (command == QLatin1String("cdrom-drives") && args.size() == 1)
        return cdromDrives();
    if (command == QLatin1String("optical-devices") && args.size() == 1) {
        for (const QString &device : platform::cdrom::presentOpticalDevices())
            printLine(stdout, device);
        return 0;
    }
    if (command == QLatin1String("add-cdrom") && args.size() == 2)
        return addCdRom(args.at(1));
    std::fputs(kUsage, stderr);
    return 2;
}

// cdplayer: the CD player that "Win CD-Player" starts. A small window that
// plays the audio tracks of a CD-ROM drive of the drive table (a device or
// a disc image) through the desktop's sound server.

#include "tools/cdplayer/audiosink.h"
#include "tools/cdplayer/playerwindow.h"

#include "platform/dos/desktop.h"
#include "platform/system/visibletext.h"

#include <QApplication>
#include <QCommandLineParser>

#include <cstdio>
#include <optional>

namespace {

const char kDescription[] =
    "Plays an audio CD for listening to the disc: it shows the CD-ROM drives of\n"
    "Ripstation's drive table (the links in the dosdevices folder of its home,\n"
    "a CD drive such as /dev/sr0 or a disc image .cue, .toc or .nrg), the tracks\n"
    "of the disc in the chosen drive with their lengths, and plays them through\n"
    "the desktop's sound server (PulseAudio, or PipeWire through its PulseAudio\n"
    "server), with play, pause, stop, previous, next, a position bar and eject.\n"
    "A drive without an audio disc is looked at again every two seconds. The\n"
    "home is $RIPSTATION_HOME, else $XDG_DATA_HOME/ripstation (by default\n"
    "~/.local/share/ripstation); nothing is created or changed in it.";

// Reads the drive to start on from the command line. Gives the exit code
// where the program ends here: 0 after the help, 1 for an argument refused.
// Help and these messages need no display, so this runs before the
// window's application is made.
std::optional<int> readArguments(int argc, char *argv[], QChar &startDrive)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("cdplayer"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("drive"),
                                 QStringLiteral("The drive to start on, e.g. d: (default: the first CD-ROM drive)."),
                                 QStringLiteral("[drive]"));
    if (!parser.parse(app.arguments())) {
        std::fprintf(stderr, "cdplayer: %s\n", qPrintable(parser.errorText()));
        return 1;
    }
    if (parser.isSet(QStringLiteral("help")) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(qPrintable(parser.helpText()), stdout);
        return 0;
    }
    const QStringList positional = parser.positionalArguments();
    if (positional.size() > 1) {
        std::fprintf(stderr, "cdplayer: give at most one drive (cdplayer --help)\n");
        return 1;
    }
    if (positional.isEmpty())
        return std::nullopt;
    const QString drive = positional.first();
    const QChar letter = drive.isEmpty() ? QChar() : drive[0].toLower();
    if ((drive.size() != 1 && (drive.size() != 2 || drive[1] != u':')) || letter < u'a' || letter > u'z') {
        std::fprintf(stderr, "cdplayer: \"%s\" is not a drive letter such as d:\n",
                     qPrintable(platform::visibleText(drive)));
        return 1;
    }
    startDrive = letter;
    return std::nullopt;
}

} // namespace

int main(int argc, char *argv[])
{
    QChar startDrive;
    if (const std::optional<int> exitCode = readArguments(argc, argv, startDrive))
        return *exitCode;
    // After the help, which needs no desktop, and before the QApplication,
    // which would abort without one.
    if (platform::saidNoDesktop(QStringLiteral("cdplayer"), argc, argv))
        return 1;

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("cdplayer"));
    QApplication::setApplicationDisplayName(QStringLiteral("CD Player"));
    cdplayer::PlayerWindow window(cdplayer::makePulseSink(QStringLiteral("CD Player")), startDrive);
    window.show();
    return app.exec();
}

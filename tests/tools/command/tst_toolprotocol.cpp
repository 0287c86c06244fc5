// One side fed into the other: the job's batch lines, as the command
// processor splits them, into cdda's and l3enc's own argument parsers; and
// the console's arguments for a run into the processor's parser. Each tool
// must read exactly what its caller meant.
#include "platform/dos/commandline.h"
#include "platform/dos/console.h"
#include "platform/dos/dospath.h"
#include "ripstation/batchfiles.h"
#include "ripstation/bitrates.h"
#include "ripstation/commandlines.h"
#include "ripstation/tempfiles.h"
#include "settings/config.h"
#include "tools/cdda/cddaoptions.h"
#include "tools/command/arguments.h"
#include "tools/l3enc/encoderoptions.h"

#include <QFile>
#include <QTest>

namespace {

const QList<int> kTracks = {3, 12, 30};

// A long folder of blank-separated words, as deep as a settings line allows
// a DOS path to be and far longer than DOS knew.
QString longFolder(const QString &drive)
{
    return drive + QStringLiteral("\\a folder with a long name").repeated(20);
}

// The lines of a batch file as the processor reads them, each split into
// its program and the program's arguments as the program's argv gives them.
QList<QStringList> asTheProcessorRunsThem(const QStringList &lines)
{
    QList<QStringList> commands;
    for (const QByteArray &line : batchFileContent(lines).split('\n')) {
        if (line.isEmpty())
            continue;
        QStringList arguments;
        for (const QByteArray &argument : platform::splitCommandLine(line.chopped(1))) { // the CR
            const platform::Result<QString> text = platform::argumentText(argument);
            arguments.append(text ? text.value() : QStringLiteral("<not UTF-8>"));
        }
        commands.append(arguments);
    }
    return commands;
}

// The arguments as the console hands them to the processor's argv.
QList<QByteArray> asArgv(const QStringList &arguments)
{
    QList<QByteArray> argv;
    for (const QString &argument : arguments)
        argv.append(QFile::encodeName(argument));
    return argv;
}

} // namespace

class TestToolProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ripLinesReachCdda_data();
    void ripLinesReachCdda();
    void encodeLinesReachL3enc_data();
    void encodeLinesReachL3enc();
    void consoleArgumentsReachTheProcessor_data();
    void consoleArgumentsReachTheProcessor();
};

void TestToolProtocol::ripLinesReachCdda_data()
{
    QTest::addColumn<QString>("cddaFolder");
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<int>("cdDriver");      // wavdel
    QTest::addColumn<int>("jitterSetting"); // jittercor
    QTest::addColumn<QString>("cdnum");
    QTest::addColumn<int>("driver"); // cdda::DriverPath
    QTest::addColumn<int>("deviceNumber");

    const int aspi = int(cdda::DriverPath::Aspi);
    QTest::newRow("plain") << "c:\\cdda" << "c:\\windows\\temp" << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("blanks in both folders") << "c:\\my tools\\cdda" << "c:\\temp files" << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("blanks running and at the end") << "c:\\a  b " << "d:\\x y  " << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("drive roots") << "c:\\" << "c:\\" << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("long folders") << longFolder(QStringLiteral("c:")) << longFolder(QStringLiteral("e:")) << 0 << 1
                                  << "0" << aspi << 0;
    QTest::newRow("signs a shell would take") << "c:\\a&b;c%x%$y" << "c:\\t>u|v" << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("c:\\Werkzeug für CDs") << QStringLiteral("c:\\tmp\u00e9")
                                          << 0 << 1 << "0" << aspi << 0;
    QTest::newRow("no jitter correction, IDE") << "c:\\cdda" << "c:\\windows\\temp" << 1 << 0 << "0"
                                               << int(cdda::DriverPath::Mscdex) << 0;
    QTest::newRow("Windows 95 ATAPI") << "c:\\cdda" << "c:\\windows\\temp" << 2 << 1 << "0"
                                      << int(cdda::DriverPath::Atapi95) << 0;
    QTest::newRow("SCSI device 3") << "c:\\my tools" << "c:\\windows\\temp" << 0 << 0 << "3" << aspi << 3;
}

void TestToolProtocol::ripLinesReachCdda()
{
    QFETCH(QString, cddaFolder);
    QFETCH(QString, tempFolder);
    QFETCH(int, cdDriver);
    QFETCH(int, jitterSetting);
    QFETCH(QString, cdnum);
    QFETCH(int, driver);
    QFETCH(int, deviceNumber);
    ConfigRecord config;
    config.cddaFolder = cddaFolder;
    config.cdDriver = qint16(cdDriver);
    config.jitterCorrection = qint16(jitterSetting);
    config.scsiDevice = settings::parseNumber(cdnum).value();

    const QList<QStringList> commands = asTheProcessorRunsThem(ripBatch(config, tempFolder, kTracks).lines);
    QCOMPARE(commands.size(), kTracks.size());
    for (qsizetype k = 1; k <= commands.size(); ++k) {
        const QStringList &command = commands.at(k - 1);
        QCOMPARE(command.first(), platform::joinDos(cddaFolder, QStringLiteral("cdda")));
        const platform::Result<cdda::CddaOptions> options = cdda::parseCddaOptions(command.mid(1));
        QVERIFY2(options, qPrintable(options.error()));
        QCOMPARE(options->track, kTracks.at(k - 1));
        QCOMPARE(options->outputFile, tempWavName(tempFolder, int(k)));
        QVERIFY(options->wave && options->overwrite && !options->info && !options->help);
        QCOMPARE(options->jitterCorrection, jitterSetting != 0);
        QCOMPARE(int(options->driver), driver);
        QCOMPARE(options->deviceNumber, deviceNumber);
    }

    // Track Info's line runs the same program, for the track's details alone.
    const QStringList info = asTheProcessorRunsThem({trackInfoCommand(cddaFolder, 7)}).value(0);
    QCOMPARE(info.value(0), platform::joinDos(cddaFolder, QStringLiteral("cdda")));
    const platform::Result<cdda::CddaOptions> options = cdda::parseCddaOptions(info.mid(1));
    QVERIFY2(options, qPrintable(options.error()));
    QVERIFY(options->info);
    QCOMPARE(options->track, 7);
}

void TestToolProtocol::encodeLinesReachL3enc_data()
{
    QTest::addColumn<QString>("mp3Folder");
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<int>("bitrateCode");
    QTest::addColumn<int>("mixval"); // 1 stereo
    QTest::addColumn<int>("hiqual");
    QTest::addColumn<int>("crcchk");
    QTest::addColumn<int>("bitsPerSecond");

    QTest::newRow("plain") << "c:\\mp3" << "c:\\windows\\temp" << 9 << 1 << 0 << 0 << 128000;
    QTest::newRow("blanks in both folders") << "c:\\my music" << "c:\\temp files" << 9 << 1 << 0 << 0 << 128000;
    QTest::newRow("blanks running and at the end") << "z:\\home\\me\\My  Music " << "d:\\x y  " << 9 << 1 << 0 << 0
                                                   << 128000;
    QTest::newRow("drive roots") << "e:\\" << "c:\\" << 9 << 1 << 0 << 0 << 128000;
    QTest::newRow("long folders") << longFolder(QStringLiteral("z:")) << longFolder(QStringLiteral("c:")) << 9 << 1
                                  << 0 << 0 << 128000;
    QTest::newRow("signs a shell would take") << "c:\\a&b;c%x%$y" << "c:\\t>u|v" << 9 << 1 << 0 << 0 << 128000;
    QTest::newRow("letters beyond ASCII") << QStringLiteral("z:\\home\\me\\Musik für alle") << "c:\\windows\\temp" << 9
                                          << 1 << 0 << 0 << 128000;
    QTest::newRow("no bitrate chosen since setup") << "c:\\mp3" << "c:\\windows\\temp" << 0 << 1 << 0 << 0 << 112000;
    QTest::newRow("mono, high quality, CRC") << "c:\\my music" << "c:\\windows\\temp" << 11 << 0 << 1 << 1 << 256000;
    for (const Bitrate &bitrate : kBitrates) {
        QTest::addRow("button %d", int(bitrate.code))
            << "c:\\mp3" << "c:\\windows\\temp" << int(bitrate.code) << 1 << 0 << 0 << bitrate.bitsPerSecond;
    }
}

void TestToolProtocol::encodeLinesReachL3enc()
{
    QFETCH(QString, mp3Folder);
    QFETCH(QString, tempFolder);
    QFETCH(int, bitrateCode);
    QFETCH(int, mixval);
    QFETCH(int, hiqual);
    QFETCH(int, crcchk);
    QFETCH(int, bitsPerSecond);
    ConfigRecord config;
    config.mp3Folder = mp3Folder;
    config.bitrateCode = qint16(bitrateCode);
    config.stereo = qint16(mixval);
    config.highQuality = qint16(hiqual);
    config.crcCheck = qint16(crcchk);

    const BatchPlan plan = encodeBatch(config, tempFolder, kTracks, [](const QString &) { return true; });
    const QList<QStringList> commands = asTheProcessorRunsThem(plan.lines);
    QCOMPARE(commands.size(), kTracks.size());
    for (qsizetype k = 1; k <= commands.size(); ++k) {
        const QStringList &command = commands.at(k - 1);
        QCOMPARE(command.first(), QStringLiteral("l3enc"));
        const platform::Result<l3enc::EncoderOptions> options = l3enc::parseArguments(command.mid(1));
        QVERIFY2(options, qPrintable(options.error()));
        QCOMPARE(options->input, tempWavName(tempFolder, int(k)));
        QCOMPARE(options->output, mp3FileName(mp3Folder, kTracks.at(k - 1)));
        QCOMPARE(options->bitrate, bitsPerSecond);
        QCOMPARE(options->mono, mixval == 0);
        QCOMPARE(options->highQuality, hiqual == 1);
        QCOMPARE(options->crc, crcchk == 1);
        QVERIFY(!options->help);
    }
}

void TestToolProtocol::consoleArgumentsReachTheProcessor_data()
{
    QTest::addColumn<bool>("commandLine");
    QTest::addColumn<QString>("text");  // the batch file, or the line
    QTest::addColumn<QString>("title"); // the task's own; empty: its text
    QTest::addColumn<QString>("cdDrive");
    QTest::addColumn<bool>("windowless");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("cdDriveRead");
    QTest::addColumn<QString>("titleRead");

    const QString batch = QStringLiteral("c:\\windows\\temp\\cddaset.bat");
    const QString work = QStringLiteral("/home/me/.local/share/ripstation/drive_c/l3enc");
    QTest::newRow("windowless, no CD drive") << false << batch << "" << "" << true << work << "" << "";
    QTest::newRow("windowless, CD drive") << false << batch << "" << "e:" << true << work << "e:" << "";
    QTest::newRow("window, no CD drive") << false << batch << "" << "" << false << work << "" << batch;
    QTest::newRow("window, CD drive in capitals") << false << batch << "" << "E:" << false << work << "e:" << batch;
    QTest::newRow("host path with blanks, a DOS title")
        << false << "/tmp/my jobs/l3encset.bat" << "c:\\windows\\temp\\l3encset.bat" << "d:" << false
        << "/home/me/My Music" << "d:" << "c:\\windows\\temp\\l3encset.bat";
    QTest::newRow("batch file named like the /C switch") << false << "/C" << "" << "" << false << work << "" << "/C";
    QTest::newRow("batch file named like an option") << false << "--help" << "" << "" << true << work << "" << "";
    QTest::newRow("Track Info's line") << true << "\"c:\\my tools\\cdda\" /T 7 /W /O /U" << "" << "" << false
                                       << QStringLiteral("/home/me/Musik für alle") << ""
                                       << "\"c:\\my tools\\cdda\" /T 7 /W /O /U";
}

void TestToolProtocol::consoleArgumentsReachTheProcessor()
{
    QFETCH(bool, commandLine);
    QFETCH(QString, text);
    QFETCH(QString, title);
    QFETCH(QString, cdDrive);
    QFETCH(bool, windowless);
    QFETCH(QString, folder);
    QFETCH(QString, cdDriveRead);
    QFETCH(QString, titleRead);
    platform::ConsoleTask task = commandLine ? platform::ConsoleTask::commandLine(text)
                                             : platform::ConsoleTask::batchFile(text, title);
    task.cdDrive = cdDrive;
    // The files a run makes: the lock in a window, the line record for a batch file.
    platform::ProcessorFiles files;
    if (!windowless)
        files.lockFile = QStringLiteral("/tmp/qt-x/console.lock");
    if (!commandLine)
        files.lineStatusFile = QStringLiteral("/tmp/qt-x/lines");

    const ProcessorArguments parsed = parseProcessorArguments(
        asArgv(platform::processorArguments(platform::processorCall(task, files, folder, windowless))));
    QCOMPARE(int(parsed.outcome), int(ProcessorArguments::Outcome::Run));
    platform::ProcessorCall meant;
    meant.lockFile = files.lockFile;
    meant.lineStatusFile = files.lineStatusFile;
    meant.cdDrive = cdDriveRead;
    meant.folder = folder;
    meant.title = titleRead;
    meant.commandLine = commandLine;
    meant.text = text;
    QCOMPARE(parsed.call.lockFile, meant.lockFile);
    QCOMPARE(parsed.call.lineStatusFile, meant.lineStatusFile);
    QCOMPARE(parsed.call.cdDrive, meant.cdDrive);
    QCOMPARE(parsed.call.folder, meant.folder);
    QCOMPARE(parsed.call.title, meant.title);
    QCOMPARE(parsed.call.commandLine, meant.commandLine);
    QCOMPARE(parsed.call.text, meant.text);
    QVERIFY(parsed.call == meant); // and nothing else either
    // What the processor uses as bytes is the same text.
    QCOMPARE(parsed.folder, QFile::encodeName(folder));
    QCOMPARE(parsed.line, commandLine ? text.toUtf8() : QByteArray());
}

QTEST_GUILESS_MAIN(TestToolProtocol)
#include "tst_toolprotocol.moc"

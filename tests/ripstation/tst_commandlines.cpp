// The command lines the main window launches, byte for byte: Track Info's
// call, and the lines of the rip and encode batch files with their options.
#include "ripstation/commandlines.h"

#include "settings/config.h"

#include <QTest>

namespace {

// The settings the rip stage's options come from; cdnum as the
// configuration file holds it ("3", "2.5").
ConfigRecord ripSettings(qint16 jittercor, qint16 wavdel, const QString &cdnum)
{
    ConfigRecord config;
    config.jitterCorrection = jittercor;
    config.cdDriver = wavdel;
    config.scsiDevice = settings::parseNumber(cdnum).value();
    return config;
}

// The settings the encode stage's options come from.
ConfigRecord encodeSettings(qint16 bitrate, qint16 mixval, qint16 hiqual, qint16 crcchk)
{
    ConfigRecord config;
    config.bitrateCode = bitrate;
    config.stereo = mixval;
    config.highQuality = hiqual;
    config.crcCheck = crcchk;
    return config;
}

} // namespace

class TestCommandLines : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void trackInfoCommand_data();
    void trackInfoCommand();
    void commandLineName_data();
    void commandLineName();
    void ripLines_data();
    void ripLines();
    void ripOptions_data();
    void ripOptions();
    void encodeLines_data();
    void encodeLines();
};

void TestCommandLines::trackInfoCommand_data()
{
    QTest::addColumn<QString>("cddaFolder");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("command");
    QTest::newRow("folder") << "c:\\cdda" << 3 << "c:\\cdda\\cdda /T 3 /W /O /U";
    QTest::newRow("track 30") << "c:\\cdda" << 30 << "c:\\cdda\\cdda /T 30 /W /O /U";
    QTest::newRow("drive root") << "c:\\" << 1 << "c:\\cdda /T 1 /W /O /U";
    QTest::newRow("blank in folder") << "c:\\my tools" << 12 << "\"c:\\my tools\\cdda\" /T 12 /W /O /U";
    QTest::newRow("folder kept as stored") << "C:\\CDDA\\" << 6 << "C:\\CDDA\\cdda /T 6 /W /O /U";
}

void TestCommandLines::trackInfoCommand()
{
    QFETCH(QString, cddaFolder);
    QFETCH(int, track);
    QFETCH(QString, command);
    QCOMPARE(::trackInfoCommand(cddaFolder, track), command);
}

void TestCommandLines::commandLineName_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("written");
    QTest::newRow("plain") << "c:\\windows\\temp\\tmpfil1.wav" << "c:\\windows\\temp\\tmpfil1.wav";
    QTest::newRow("blank") << "d:\\my music\\track3.mp3" << "\"d:\\my music\\track3.mp3\"";
    QTest::newRow("tab") << "c:\\a\tb" << "\"c:\\a\tb\"";
    QTest::newRow("other signs stay") << "c:\\a&b;c" << "c:\\a&b;c";
}

void TestCommandLines::commandLineName()
{
    QFETCH(QString, name);
    QFETCH(QString, written);
    QCOMPARE(::commandLineName(name), written);
}

void TestCommandLines::ripLines_data()
{
    QTest::addColumn<ConfigRecord>("config");
    QTest::addColumn<QString>("cddaFolder");
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<int>("track");
    QTest::addColumn<int>("k"); // tmpfil<k>.wav
    QTest::addColumn<QString>("batchLine");
    QTest::addColumn<QString>("displayLine");

    const QString cdda = QStringLiteral("c:\\cdda");
    const QString temp = QStringLiteral("c:\\windows\\temp");
    const ConfigRecord none = ripSettings(1, 0, QStringLiteral("0"));

    // Jitter correction off, IDE driver, tracks 3 and 5.
    QTest::newRow("example, first line") << ripSettings(0, 1, "0") << cdda << temp << 3 << 1
        << "c:\\cdda\\cdda /T 3 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /M"
        << "cdda /T 3 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /M";
    QTest::newRow("example, second line") << ripSettings(0, 1, "0") << cdda << temp << 5 << 2
        << "c:\\cdda\\cdda /T 5 /W /O /F c:\\windows\\temp\\tmpfil2.wav /NJC /M"
        << "cdda /T 5 /W /O /F c:\\windows\\temp\\tmpfil2.wav /NJC /M";

    // Track numbers and file numbers in plain decimal.
    QTest::newRow("track 7, second file") << none << cdda << temp << 7 << 2
        << "c:\\cdda\\cdda /T 7 /W /O /F c:\\windows\\temp\\tmpfil2.wav"
        << "cdda /T 7 /W /O /F c:\\windows\\temp\\tmpfil2.wav";
    QTest::newRow("track 30, third file") << none << cdda << temp << 30 << 3
        << "c:\\cdda\\cdda /T 30 /W /O /F c:\\windows\\temp\\tmpfil3.wav"
        << "cdda /T 30 /W /O /F c:\\windows\\temp\\tmpfil3.wav";

    // A name with a blank is one quoted argument; the display line has no program folder.
    QTest::newRow("blank in the CDDA folder") << none << "c:\\my tools" << temp << 2 << 1
        << "\"c:\\my tools\\cdda\" /T 2 /W /O /F c:\\windows\\temp\\tmpfil1.wav"
        << "cdda /T 2 /W /O /F c:\\windows\\temp\\tmpfil1.wav";
    QTest::newRow("blank in the temporary folder") << ripSettings(0, 1, "0") << cdda << "c:\\my temp" << 2 << 1
        << "c:\\cdda\\cdda /T 2 /W /O /F \"c:\\my temp\\tmpfil1.wav\" /NJC /M"
        << "cdda /T 2 /W /O /F \"c:\\my temp\\tmpfil1.wav\" /NJC /M";

    // Drive roots are joined with one backslash.
    QTest::newRow("drive roots") << none << "c:\\" << "c:\\" << 4 << 1
        << "c:\\cdda /T 4 /W /O /F c:\\tmpfil1.wav"
        << "cdda /T 4 /W /O /F c:\\tmpfil1.wav";
    QTest::newRow("folders kept as stored") << none << "C:\\CDDA" << "C:\\Win\\TEMP" << 4 << 1
        << "C:\\CDDA\\cdda /T 4 /W /O /F C:\\Win\\TEMP\\tmpfil1.wav"
        << "cdda /T 4 /W /O /F C:\\Win\\TEMP\\tmpfil1.wav";
}

void TestCommandLines::ripLines()
{
    QFETCH(ConfigRecord, config);
    QFETCH(QString, cddaFolder);
    QFETCH(QString, tempFolder);
    QFETCH(int, track);
    QFETCH(int, k);
    QFETCH(QString, batchLine);
    QFETCH(QString, displayLine);
    const QString options = cddaOptions(config);
    QCOMPARE(cddaBatchLine(cddaFolder, track, tempFolder, k, options), batchLine);
    QCOMPARE(cddaDisplayLine(track, tempFolder, k, options), displayLine);
}

void TestCommandLines::ripOptions_data()
{
    QTest::addColumn<int>("jittercor");
    QTest::addColumn<int>("wavdel"); // the driver
    QTest::addColumn<QString>("cdnum"); // the SCSI device, as read
    QTest::addColumn<QString>("options"); // what follows the file name on a rip line

    // At most one driver piece, after " /NJC".
    QTest::newRow("no options") << 1 << 0 << "0" << "";
    QTest::newRow("no jitter correction") << 0 << 0 << "0" << " /NJC";
    QTest::newRow("IDE driver") << 1 << 1 << "0" << " /M";
    QTest::newRow("Windows 95 ATAPI driver") << 1 << 2 << "0" << " /95ATAPI";
    QTest::newRow("SCSI device 3") << 1 << 0 << "3" << " /ID 3";
    QTest::newRow("SCSI device 2.5 as read") << 1 << 0 << "2.5" << " /ID 2.5";
    QTest::newRow("SCSI device with a sign") << 1 << 0 << "-3" << " /ID -3";
    QTest::newRow("SCSI device 0.0 is the default one") << 1 << 0 << "0.0" << "";
    QTest::newRow("IDE driver ignores the device") << 1 << 1 << "3" << " /M";
    QTest::newRow("ATAPI driver ignores the device") << 1 << 2 << "3" << " /95ATAPI";
    QTest::newRow("no jitter correction, ATAPI") << 0 << 2 << "0" << " /NJC /95ATAPI";
    QTest::newRow("no jitter correction, SCSI device 3") << 0 << 0 << "3" << " /NJC /ID 3";
    QTest::newRow("unknown driver gives no piece") << 1 << 3 << "3" << "";
}

void TestCommandLines::ripOptions()
{
    QFETCH(int, jittercor);
    QFETCH(int, wavdel);
    QFETCH(QString, cdnum);
    QFETCH(QString, options);
    QCOMPARE(cddaOptions(ripSettings(qint16(jittercor), qint16(wavdel), cdnum)), options);
}

void TestCommandLines::encodeLines_data()
{
    QTest::addColumn<ConfigRecord>("config");
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<int>("k"); // tmpfil<k>.wav
    QTest::addColumn<QString>("mp3Folder");
    QTest::addColumn<int>("track");
    QTest::addColumn<QString>("line");

    const QString temp = QStringLiteral("c:\\windows\\temp");
    const QString mp3 = QStringLiteral("d:\\mp3");
    const ConfigRecord none = encodeSettings(8, 1, 0, 0);

    // Code 9, stereo, high quality off, CRC on, tracks 3 and 5.
    QTest::newRow("example, first line") << encodeSettings(9, 1, 0, 1) << temp << 1 << mp3 << 3
        << "l3enc c:\\windows\\temp\\tmpfil1.wav d:\\mp3\\track3.mp3 -br 128000 -crc";
    QTest::newRow("example, second line") << encodeSettings(9, 1, 0, 1) << temp << 2 << mp3 << 5
        << "l3enc c:\\windows\\temp\\tmpfil2.wav d:\\mp3\\track5.mp3 -br 128000 -crc";

    const auto options = [&](const QString &tag, const ConfigRecord &config, const char *pieces) {
        QTest::newRow(qPrintable(tag)) << config << temp << 1 << mp3 << 2
            << QStringLiteral("l3enc c:\\windows\\temp\\tmpfil1.wav d:\\mp3\\track2.mp3") + QLatin1String(pieces);
    };
    // Every bitrate code; 8 is the encoder's own default, and codes no button has give nothing.
    const std::pair<qint16, const char *> rates[] = {
        {0, ""}, {1, " -br 8000"}, {2, " -br 16000"}, {3, " -br 24000"}, {4, " -br 32000"},
        {5, " -br 56000"}, {6, " -br 64000"}, {7, " -br 96000"}, {8, ""}, {9, " -br 128000"},
        {10, " -br 192000"}, {11, " -br 256000"}, {12, ""}, {-1, ""}};
    for (const auto &[code, piece] : rates)
        options(QStringLiteral("bitrate code %1").arg(code), encodeSettings(code, 1, 0, 0), piece);
    options(QStringLiteral("mono after setup"), encodeSettings(0, 0, 0, 0), " -dm");
    options(QStringLiteral("high quality"), encodeSettings(8, 1, 1, 0), " -hq");
    options(QStringLiteral("CRC"), encodeSettings(8, 1, 0, 1), " -crc");
    options(QStringLiteral("256000, high quality, CRC"), encodeSettings(11, 1, 1, 1), " -br 256000 -hq -crc");
    options(QStringLiteral("every piece in order"), encodeSettings(4, 0, 1, 1), " -br 32000 -dm -hq -crc");

    QTest::newRow("track 30, third file") << none << temp << 3 << mp3 << 30
        << "l3enc c:\\windows\\temp\\tmpfil3.wav d:\\mp3\\track30.mp3";
    QTest::newRow("blanks in both folders") << encodeSettings(9, 1, 0, 0) << "c:\\my temp" << 1 << "d:\\my music" << 7
        << "l3enc \"c:\\my temp\\tmpfil1.wav\" \"d:\\my music\\track7.mp3\" -br 128000";
    QTest::newRow("drive roots") << none << "c:\\" << 2 << "d:\\" << 7
        << "l3enc c:\\tmpfil2.wav d:\\track7.mp3";
}

void TestCommandLines::encodeLines()
{
    QFETCH(ConfigRecord, config);
    QFETCH(QString, tempFolder);
    QFETCH(int, k);
    QFETCH(QString, mp3Folder);
    QFETCH(int, track);
    QFETCH(QString, line);
    QCOMPARE(l3encBatchLine(tempFolder, k, mp3Folder, track, l3encOptions(config)), line);
}

QTEST_GUILESS_MAIN(TestCommandLines)
#include "tst_commandlines.moc"

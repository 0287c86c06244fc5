// The configuration record: its 13 lines read and written back byte for
// byte, and what the main window's checks find in the file.
#include "settings/config.h"
#include "settings/settingsfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

QByteArray setupFile(const QByteArray &cddrive, const QByteArray &bitrate, const QByteArray &cdnum,
                     const QByteArray &mp3path = "d:\\mp3")
{
    return "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"" + mp3path + "\"\r\n\"" + cddrive + "\"\r\n0\r\n1\r\n" + bitrate
         + "\r\n0\r\n1\r\n2\r\n1\r\n0\r\n" + cdnum + "\r\n";
}

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestConfig : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void trackPattern_data();
    void trackPattern();
    void roundTrip_data();
    void roundTrip();
    void readsOnlyTheLinesAsked();
    void faults_data();
    void faults();
    void inspect_data();
    void inspect();
    void startupFolderNotCurrentFolder();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_path;
};

void TestConfig::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    settings::setStartupFolder(m_dir->path());
    m_path = m_dir->filePath(QStringLiteral("ripstatn.cfg"));
}

void TestConfig::roundTrip_data()
{
    QTest::addColumn<QByteArray>("mp3path");
    QTest::addColumn<QByteArray>("cddrive");
    QTest::addColumn<QByteArray>("cdnum");
    QTest::addColumn<qint16>("newCode");
    QTest::addColumn<QString>("mp3Folder"); // as read
    QTest::newRow("plain drive, code 0 -> 8") << QByteArray("d:\\mp3") << QByteArray("d:") << QByteArray("0") << qint16(8)
                                               << "d:\\mp3";
    QTest::newRow("volume label, code 1") << QByteArray("d:\\mp3") << QByteArray("d: [AUDIO CD]") << QByteArray("0")
                                           << qint16(1) << "d:\\mp3";
    QTest::newRow("device number 3, code 11") << QByteArray("d:\\mp3") << QByteArray("e:") << QByteArray("3")
                                               << qint16(11) << "d:\\mp3";
    QTest::newRow("fraction kept, code 12") << QByteArray("d:\\mp3") << QByteArray("d: [x y]") << QByteArray("2.5")
                                             << qint16(12) << "d:\\mp3";
    QTest::newRow("negative fraction, code 0") << QByteArray("d:\\mp3") << QByteArray("d:") << QByteArray("-0.75")
                                                << qint16(0) << "d:\\mp3";
    QTest::newRow("Latin-1 folder") << QByteArray("d:\\caf\xe9") << QByteArray("d: [CAF\xc9]") << QByteArray("0")
                                    << qint16(9) << "d:\\caf\u00e9";
    QTest::newRow("UTF-8 folder") << QByteArray("d:\\caf\xc3\xa9") << QByteArray("d:") << QByteArray("0") << qint16(9)
                                  << "d:\\caf\u00e9";
    QTest::newRow("Latin-1 and UTF-8 lines") << QByteArray("d:\\caf\xe9") << QByteArray("d: [\xe2\x82\xac]")
                                             << QByteArray("0") << qint16(9) << "d:\\caf\u00e9";
}

void TestConfig::roundTrip()
{
    QFETCH(QByteArray, mp3path);
    QFETCH(QByteArray, cddrive);
    QFETCH(QByteArray, cdnum);
    QFETCH(qint16, newCode);
    QFETCH(QString, mp3Folder);
    writeFile(m_path, setupFile(cddrive, "0", cdnum, mp3path));

    auto config = readConfig();
    QVERIFY2(config, qPrintable(config.error()));
    QCOMPARE(config->cddaFolder.toString(), QStringLiteral("c:\\cdda"));
    QCOMPARE(config->mp3Folder.toString(), mp3Folder);
    QCOMPARE(config->cdDriver, qint16(2));
    config.value().bitrateCode = newCode;
    QVERIFY(writeConfig(config.value()));
    // Every line but line 7 comes back byte for byte, whatever its encoding.
    QCOMPARE(readFile(m_path), setupFile(cddrive, QByteArray::number(newCode), cdnum, mp3path));
}

void TestConfig::readsOnlyTheLinesAsked()
{
    // Lines past the ones a reader needs may hold anything.
    writeFile(m_path, "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"d:\\mp3\"\r\n\"d:\"\r\n0\r\nrubbish\r\n");
    const auto config = readConfig(5);
    QVERIFY2(config, qPrintable(config.error()));
    QCOMPARE(config->cdDrive.toString(), QStringLiteral("d:"));
    QVERIFY(!readConfig(kConfigLines));
}

void TestConfig::faults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected");
    QByteArray good = setupFile("d:", "0", "0");
    QTest::newRow("short") << good.left(good.indexOf("0\r\n1\r\n")) << "ends after line 4; line 5 is missing";
    QByteArray letters = good;
    letters.replace("\r\n1\r\n0\r\n0\r\n", "\r\nX\r\n0\r\n0\r\n");
    QTest::newRow("not a number") << letters << "Line 6 of the settings file";
    QTest::newRow("outside 16 bits") << setupFile("d:", "40000", "0") << "Line 7";
    QTest::newRow("line 13 not a number") << setupFile("d:", "0", "two") << "Line 13";
    QTest::newRow("line 3 too long") << setupFile("d:", "0", "0", QByteArray(10 << 20, 'x'))
                                     << "Line 3 of the settings file";
}

void TestConfig::faults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    writeFile(m_path, content);
    const auto config = readConfig();
    QVERIFY(!config);
    QVERIFY2(config.error().contains(expected), qPrintable(config.error()));
    QVERIFY2(config.error().contains(m_path), qPrintable(config.error()));
}

void TestConfig::inspect_data()
{
    using State = ConfigFound::State;
    QTest::addColumn<QString>("kind"); // "file": the content; else what stands at the file's name
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("fault"); // in the message
    const QByteArray good = setupFile("d:", "7", "0");
    QTest::newRow("absent") << "absent" << QByteArray() << kConfigLines << int(State::Absent) << "";
    QTest::newRow("folder") << "folder" << QByteArray() << kConfigLines << int(State::Unreadable) << "it is a folder";
    QTest::newRow("named pipe") << "fifo" << QByteArray() << kConfigLines << int(State::Unreadable) << "it is a named pipe";
    QTest::newRow("dangling link") << "dangling" << QByteArray() << kConfigLines << int(State::Unreadable) << "it is a link to";
    QTest::newRow("complete") << "file" << good << kConfigLines << int(State::Read) << "";
    QTest::newRow("line 1 empty, the rest cut off") << "file" << QByteArray("\"\"\r\n") << kConfigLines << int(State::NotSetUp) << "";
    QTest::newRow("line 1 empty, rubbish after it") << "file" << QByteArray("\"\"\r\nx\r\n") << kConfigLines
                                                    << int(State::NotSetUp) << "";
    QTest::newRow("short") << "file" << good.left(good.indexOf("0\r\n1\r\n")) << kConfigLines << int(State::Unreadable)
                           << "ends after line 4; line 5 is missing";
    QTest::newRow("rubbish past the lines asked")
        << "file" << QByteArray("\"c:\\cdda\"\r\n\"\"\r\n\"\"\r\n\"d:\"\r\n0\r\nx\r\n") << 5 << int(State::Read) << "";
    QTest::newRow("empty file") << "file" << QByteArray() << kConfigLines << int(State::Unreadable)
                                << "ends after line 0; line 1 is missing";
}

void TestConfig::inspect()
{
    QFETCH(QString, kind);
    QFETCH(QByteArray, content);
    QFETCH(int, lines);
    QFETCH(int, state);
    QFETCH(QString, fault);
    if (kind == "file")
        writeFile(m_path, content);
    else if (kind == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("ripstatn.cfg")));
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(m_path).constData(), 0600) == 0);
    else if (kind == "dangling")
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone.cfg")), m_path));

    const ConfigFound found = inspectConfig(lines);
    QCOMPARE(int(found.state), state);
    QVERIFY2(found.fault.contains(fault), qPrintable(found.fault));
    if (!fault.isEmpty())
        QVERIFY2(found.fault.contains(m_path), qPrintable(found.fault));
    if (found.state == ConfigFound::State::Read)
        QCOMPARE(found.record.cdDrive.toString(), QStringLiteral("d:"));
}

void TestConfig::startupFolderNotCurrentFolder()
{
    writeFile(m_path, setupFile("d:", "9", "0"));
    QTemporaryDir elsewhere;
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(elsewhere.path()));
    const auto config = readConfig();
    const ConfigFound found = inspectConfig(kConfigLines);
    QDir::setCurrent(before);
    QVERIFY(config);
    QCOMPARE(config->bitrateCode, qint16(9));
    QCOMPARE(found.record, config.value());
}

void TestConfig::trackPattern_data()
{
    QTest::addColumn<QString>("cdDrive");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("drive") << "d:" << "d:\\*.cda";
    QTest::newRow("label after the drive") << "d: [MUSIC]" << "d:\\*.cda";
    QTest::newRow("upper case") << "E:" << "E:\\*.cda";
    QTest::newRow("one character") << "d" << QString();
    QTest::newRow("empty") << "" << QString();
}

void TestConfig::trackPattern()
{
    QFETCH(QString, cdDrive);
    QFETCH(QString, pattern);
    QCOMPARE(cdTrackPattern(cdDrive).value_or(QString()), pattern);
}

QTEST_GUILESS_MAIN(TestConfig)
#include "tst_config.moc"

// The CD check of the track list: the skip switch, the configuration, the
// drive text and what the configured drive holds, in that order.
#include "ripstation/cdcheck.h"

#include "platform/disc/boundedlook.h"
#include "settings/settingsfiles.h"
#include "tests/support/startupfolder.h"
#include "tests/support/stuckdrive.h"
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>

namespace {

QByteArray configFile(const QByteArray &cddrive)
{
    return "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"" + cddrive + "\"\r\n0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n";
}

// A block device that holds no disc, as an empty CD-ROM drive is; empty
// when the machine has none.
QString blockDeviceWithoutDisc()
{
    for (int n = 0; n < 8; ++n) {
        const QString path = QStringLiteral("/dev/loop%1").arg(n);
        struct stat info = {};
        if (stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISBLK(info.st_mode))
            return path;
    }
    return {};
}

} // namespace

class TestCdCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void drives_data();
    void drives();
    void order_data();
    void order();
    void driveThatDoesNotAnswer();

private:
    void writeStartupFile(const QString &name, const QByteArray &content);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
};

void TestCdCheck::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
}

void TestCdCheck::cleanup()
{
    m_startup.reset();
    m_home.reset();
}

void TestCdCheck::writeStartupFile(const QString &name, const QByteArray &content)
{
    QVERIFY(m_startup->write(name, content));
}

void TestCdCheck::drives_data()
{
    QTest::addColumn<QString>("target"); // what d: points at: image, folder, device, "none", "dangling"
    QTest::addColumn<QByteArray>("cddrive");
    QTest::addColumn<int>("outcome");
    QTest::newRow("audio image") << "image" << QByteArray("d:") << int(CdCheckOutcome::AudioCd);
    QTest::newRow("label ignored") << "image" << QByteArray("d: [MUSIC]") << int(CdCheckOutcome::AudioCd);
    QTest::newRow("upper-case letter") << "image" << QByteArray("D:") << int(CdCheckOutcome::AudioCd);
    QTest::newRow("data disc") << "data image" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("image that cannot be read") << "empty image" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("folder without track files") << "folder" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("empty CD-ROM drive") << "device" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("letter not in the table") << "none" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("dangling link") << "dangling" << QByteArray("d:") << int(CdCheckOutcome::NoAudioCd);
    QTest::newRow("drive text too short") << "image" << QByteArray("d") << int(CdCheckOutcome::NoAudioCd);
}

void TestCdCheck::drives()
{
    QFETCH(QString, target);
    QFETCH(QByteArray, cddrive);
    QFETCH(int, outcome);
    const QString images = m_home->path() + QStringLiteral("/images");
    QVERIFY(QDir().mkpath(images));
    const auto image = [&](cdimage::TrackKind kind) {
        cdimage::ImageSpec spec;
        spec.tracks = {{kind, 40}, {cdimage::TrackKind::Audio, 40}};
        if (kind == cdimage::TrackKind::Data)
            spec.tracks = {{kind, 40}};
        const QString cue = images + QStringLiteral("/disc.cue");
        const platform::Status written = cdimage::writeImage(cue, spec);
        if (!written)
            qWarning("%s", qPrintable(written.error()));
        return cue;
    };
    if (target == u"image") {
        m_home->setDrive(u'd', image(cdimage::TrackKind::Audio));
    } else if (target == u"data image") {
        m_home->setDrive(u'd', image(cdimage::TrackKind::Data));
    } else if (target == u"empty image") {
        QFile(images + QStringLiteral("/empty.cue")).open(QIODevice::WriteOnly);
        m_home->setDrive(u'd', images + QStringLiteral("/empty.cue"));
    } else if (target == u"folder") {
        QVERIFY(QDir().mkpath(images + QStringLiteral("/folder")));
        m_home->setDrive(u'd', images + QStringLiteral("/folder"));
    } else if (target == u"device") {
        const QString device = blockDeviceWithoutDisc();
        if (device.isEmpty())
            QSKIP("this machine has no block device to stand for an empty drive");
        m_home->setDrive(u'd', device);
    } else if (target == u"dangling") {
        m_home->setDrive(u'd', images + QStringLiteral("/gone.cue"));
    } else {
        m_home->removeDrive(u'd');
    }
    writeStartupFile(settings::kTempSettingsFileName, "\"c:\\windows\\temp\"\r\n0\r\n");
    writeStartupFile(settings::kConfigFileName, configFile(cddrive));

    const CdCheckOutcome found = checkForAudioCd();
    QCOMPARE(int(found.kind), outcome);
    QVERIFY(found.fault.isEmpty());
}

void TestCdCheck::order_data()
{
    QTest::addColumn<QByteArray>("tempSettings"); // "none": no file
    QTest::addColumn<QByteArray>("config");       // "none": no file; "folder": a folder of that name
    QTest::addColumn<int>("outcome");
    QTest::addColumn<QString>("fault"); // a part of the message
    QTest::addColumn<bool>("audioDisc"); // an audio disc in d:; else no drive d:, where a look finds nothing
    const QByteArray checked = "\"c:\\windows\\temp\"\r\n0\r\n";
    const QByteArray skipped = "\"c:\\windows\\temp\"\r\n1\r\n";
    const QByteArray config = configFile("d:");
    QTest::newRow("skip switch: nothing more is read") << skipped << QByteArray("folder") << int(CdCheckOutcome::Switched) << "" << false;
    QTest::newRow("no configuration") << checked << QByteArray("none") << int(CdCheckOutcome::NotSetUp) << "" << false;
    QTest::newRow("checked") << checked << config << int(CdCheckOutcome::NoAudioCd) << "" << false;
    QTest::newRow("switch 2 is no skip") << QByteArray("\"c:\\t\"\r\n2\r\n") << config << int(CdCheckOutcome::NoAudioCd) << "" << false;
    QTest::newRow("no temporary settings") << QByteArray("none") << config << int(CdCheckOutcome::Fault) << "ripstemp.cfg" << false;
    QTest::newRow("temporary settings short") << QByteArray("\"c:\\t\"\r\n") << config << int(CdCheckOutcome::Fault) << "line 2" << false;
    QTest::newRow("switch not a number") << QByteArray("\"c:\\t\"\r\nyes\r\n") << config << int(CdCheckOutcome::Fault) << "line 2" << false;
    QTest::newRow("configuration short") << checked << QByteArray("\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n")
                                         << int(CdCheckOutcome::Fault) << "line 4" << false;
    QTest::newRow("configuration is a folder") << checked << QByteArray("folder") << int(CdCheckOutcome::Fault) << "ripstatn.cfg" << false;
    // Read on to line 4 past an empty line 1: the drive there is looked at.
    QTest::newRow("line 1 empty still checks") << checked << QByteArray("\"\"\r\n\"\"\r\n\"\"\r\n\"d:\"\r\n")
                                               << int(CdCheckOutcome::AudioCd) << "" << true;
}

void TestCdCheck::order()
{
    QFETCH(QByteArray, tempSettings);
    QFETCH(QByteArray, config);
    QFETCH(int, outcome);
    QFETCH(QString, fault);
    QFETCH(bool, audioDisc);
    if (audioDisc)
        QVERIFY(!m_home->setAudioDisc(u'd', {40}).isEmpty());
    else
        m_home->removeDrive(u'd');
    if (tempSettings != "none")
        writeStartupFile(settings::kTempSettingsFileName, tempSettings);
    if (config == "folder")
        QVERIFY(QDir(m_startup->path()).mkdir(settings::kConfigFileName));
    else if (config != "none")
        writeStartupFile(settings::kConfigFileName, config);

    const CdCheckOutcome found = checkForAudioCd();
    QCOMPARE(int(found.kind), outcome);
    if (fault.isEmpty())
        QVERIFY2(found.fault.isEmpty(), qPrintable(found.fault));
    else
        QVERIFY2(found.fault.contains(fault, Qt::CaseInsensitive), qPrintable(found.fault));
}

// A drive that does not answer holds no audio CD once the bound has passed,
// and the caller's events go on meanwhile; the look left behind holds up
// nothing.
void TestCdCheck::driveThatDoesNotAnswer()
{
    cdimage::ImageSpec spec;
    spec.tracks = {{cdimage::TrackKind::Audio, 40}};
    const QString cue = m_home->path() + QStringLiteral("/disc.cue");
    QVERIFY(cdimage::writeImage(cue, spec));
    m_home->setDrive(u'd', cue);
    writeStartupFile(settings::kTempSettingsFileName, "\"c:\\windows\\temp\"\r\n0\r\n");
    writeStartupFile(settings::kConfigFileName, configFile("d:"));
    QCOMPARE(int(checkForAudioCd().kind), int(CdCheckOutcome::AudioCd)); // the drive as it answers

    const StuckDrive stuck;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    QElapsedTimer waited;
    waited.start();
    const CdCheckOutcome found = checkForAudioCd();
    const qint64 elapsed = waited.elapsed();

    QCOMPARE(int(found.kind), int(CdCheckOutcome::NoAudioCd));
    QCOMPARE(stuck.waiting(), 1); // the check ended while the drive still had not answered
    QVERIFY2(elapsed >= platform::kDriveLookBound.count() - 100, qPrintable(QString::number(elapsed)));
    QVERIFY2(ticks > 0, "no event was processed while the check waited");
}

QTEST_GUILESS_MAIN(TestCdCheck)
#include "tst_cdcheck.moc"

// Faults that meet a whole job on the real cdda.exe and l3enc.exe: a full
// disk during the rip and during the encoding, a temporary or MP3 folder that
// is read-only or vanishes, the disc image cut short or removed while it is
// ripped. Each ends with a message that names the file or folder, from the
// job or from the tool in its console; no earlier MP3 file loses a byte, and
// nothing half made is left looking whole. And with two CD-ROM drives, the
// track ripped is the one on the drive that setup chose.
#include "ripstation/job.h"

#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/tempsettings.h"
#include "tests/support/mp3frames.h"
#include "tests/support/processes.h"
#include "tests/support/sampleconfig.h"
#include "tests/support/scopedvariable.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"
#include "tools/mkcdimage/cdimage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>

#include <unistd.h>

namespace {

constexpr int kBoundMs = 60000;
const QByteArray kOldMp3 = "an MP3 from an earlier job\n";
constexpr qint64 kShortTrack = 75;          // 1 s: a WAV of 176 kB, an MP3 of 16 kB
constexpr qint64 kLongTrack = 8 * 60 * 75;  // long enough to be cut while it is ripped

enum class Fault {
    DiskFull,
    TempFolderReadOnly,
    TempFolderGone,
    Mp3FolderReadOnly,
    Mp3FolderGone,
    ImageCut,     // the disc image's data file cut to nothing
    ImageRemoved, // the disc image's files removed
};

// What the test process writes to its standard output and error, where a
// console run without a window writes, for the life of the object; shown on
// the standard error again at its end, so that a failing test tells it.
class ConsoleCapture
{
public:
    ConsoleCapture()
    {
        if (!m_file.open())
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        m_savedOut = ::dup(STDOUT_FILENO);
        m_savedErr = ::dup(STDERR_FILENO);
        ::dup2(m_file.handle(), STDOUT_FILENO);
        ::dup2(m_file.handle(), STDERR_FILENO);
    }
    ~ConsoleCapture() { restore(); }
    void restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        ::dup2(m_savedOut, STDOUT_FILENO);
        ::dup2(m_savedErr, STDERR_FILENO);
        ::close(m_savedOut);
        ::close(m_savedErr);
        m_savedOut = m_savedErr = -1;
        std::fputs(qPrintable(text()), stderr);
    }
    QString text()
    {
        std::fflush(stdout);
        std::fflush(stderr);
        QFile file(m_file.fileName());
        return file.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(file.readAll()) : QString();
    }

private:
    QTemporaryFile m_file;
    int m_savedOut = -1;
    int m_savedErr = -1;
};

} // namespace

// What a job that loses a track meets, for lostTracksNamed.
enum class Loss {
    Nothing,
    TrackPastTheEnd, // the second entry chosen is past the disc's last track
    DamagedImage,    // the image file is cut inside track 1
    Mp3Refused,      // a folder stands under track2.mp3
    WavDeletedInPause,
};

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(Loss)
Q_DECLARE_METATYPE(CdDriver)

class TestJobFaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void faultBeforeTheRip();
    void faultDuringTheRip_data();
    void faultDuringTheRip();
    void faultDuringTheEncoding_data();
    void faultDuringTheEncoding();
    void faultInTheEditPause_data();
    void faultInTheEditPause();
    void lostTracksNamed_data();
    void lostTracksNamed();
    void ripsTheDriveChosenInSetup_data();
    void ripsTheDriveChosenInSetup();

private:
    QString host(const QString &relativeToDriveC) const { return m_home->driveC() + u'/' + relativeToDriveC; }
    bool writeSettings(const QString &tempFolder, const QString &mp3Folder);
    // With the drive settings given: setup's CD-ROM drive text, the driver
    // and the SCSI device number.
    bool writeSettings(const QString &tempFolder, const QString &mp3Folder, const QString &cdDrive, CdDriver driver,
                       int scsiDevice);
    // e: on a small file system of its own; false, with the reason, where
    // none can be mounted.
    bool smallDriveE(qint64 bytes, QString *why);
    // Leaves `room` bytes of the small file system free.
    bool fillSmallDrive(qint64 room);
    static QByteArray read(const QString &path);
    static QStringList entries(const QString &folder);
    // A disc of one track of that length in d:, the settings, and an earlier
    // MP3 file of the track in the MP3 folder.
    void prepare(qint64 sectors, const QString &tempFolder, const QString &mp3Folder);
    // Holds the job's cdda.exe (rip) or l3enc.exe still once it shows
    // progress, for a fault to come in the middle of its work; 0 when it
    // could not be (said as a warning).
    pid_t holdTool(ConsoleCapture &console, bool rip);
    // The job ended with a message that starts with jobMessage (none where
    // that is empty), a tool said consoleMessage, and nothing half made is
    // left in the MP3 folder under any name.
    void expectEnd(const QString &endMessage, const QString &said, const QString &jobMessage,
                   const QString &consoleMessage);
    void expectTempFolderEmpty();

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    std::unique_ptr<writefaults::SmallFileSystem> m_small;
    // Consoles run without a window.
    std::optional<ScopedVariable> m_console;
    std::unique_ptr<writefaults::LockedFolder> m_lockedFolder;
    QString m_cue;
    QString m_tempHost;
    QString m_mp3Host;
};

void TestJobFaults::init()
{
    m_console.emplace("RIPSTATION_CONSOLE", "none");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    QVERIFY(QDir().mkpath(host(QStringLiteral("mp3"))));
}

void TestJobFaults::cleanup()
{
    m_lockedFolder.reset();
    m_small.reset();
    m_console.reset();
    m_startup.reset();
    m_home.reset();
}

bool TestJobFaults::writeSettings(const QString &tempFolder, const QString &mp3Folder)
{
    return writeSettings(tempFolder, mp3Folder, QStringLiteral("d:"), CdDriver::Ide, 0);
}

bool TestJobFaults::writeSettings(const QString &tempFolder, const QString &mp3Folder, const QString &cdDrive,
                                  CdDriver driver, int scsiDevice)
{
    ConfigRecord config = sampleConfig();
    config.mp3Folder = mp3Folder;
    config.cdDrive = cdDrive;
    config.jitterCorrection = 1;
    config.cdDriver = qint16(driver);
    config.scsiDevice = settings::Number::integer(scsiDevice);
    return m_startup->write(settings::kConfigFileName, configFileContent(config))
        && m_startup->write(settings::kTempSettingsFileName, tempSettingsFileContent({tempFolder, 0}));
}

bool TestJobFaults::smallDriveE(qint64 bytes, QString *why)
{
    m_small = std::make_unique<writefaults::SmallFileSystem>(bytes);
    if (!m_small->isValid()) {
        *why = m_small->whyNot();
        m_small.reset();
        return false;
    }
    m_home->setDrive(u'e', m_small->path());
    return true;
}

bool TestJobFaults::fillSmallDrive(qint64 room)
{
    QFile filler(m_small->path() + QStringLiteral("/filler"));
    if (!filler.open(QIODevice::WriteOnly))
        return false;
    const QByteArray block(4096, 'f');
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    filler.close();
    // The last block that did not fit leaves a part of the file behind it.
    return QFile::resize(filler.fileName(), std::max<qint64>(0, filler.size() - room));
}

QByteArray TestJobFaults::read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QStringList TestJobFaults::entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

namespace {

const QString kNotRipped = QStringLiteral("The track chosen did not become an MP3 file:\nTrack 1: not ripped, as ");
const QString kNotEncoded = QStringLiteral("The track chosen did not become an MP3 file:\nTrack 1: not encoded, as "
                                           "l3enc could not make the MP3 file (l3enc exit status 1).");
const QString kTempFolderGone =
    QStringLiteral("The temporary folder c:\\windows\\temp does not exist. Choose another Temp Dir. in Setup.");

} // namespace

void TestJobFaults::prepare(qint64 sectors, const QString &tempFolder, const QString &mp3Folder)
{
    m_cue = m_home->setAudioDisc(u'd', {sectors});
    QVERIFY(!m_cue.isEmpty());
    QVERIFY(writeSettings(tempFolder, mp3Folder));
    const QString driveE = QFileInfo(m_home->dosdevices() + QStringLiteral("/e:")).canonicalFilePath();
    m_tempHost = tempFolder.startsWith(u'e') ? driveE : host(QStringLiteral("windows/temp"));
    m_mp3Host = mp3Folder.startsWith(u'e') ? driveE : host(QStringLiteral("mp3"));
    QFile old(m_mp3Host + QStringLiteral("/track1.mp3"));
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kOldMp3) == kOldMp3.size());
}

pid_t TestJobFaults::holdTool(ConsoleCapture &console, bool rip)
{
    const QByteArray toolName = rip ? "cdda.exe" : "l3enc.exe";
    const QString toolStart = rip ? QStringLiteral("Reading track 1") : QStringLiteral("l3enc: c:\\");
    pid_t tool = 0;
    QElapsedTimer waited;
    waited.start();
    while (!(tool = processes::namedBelow(::getpid(), toolName, 2)) && !waited.hasExpired(kBoundMs))
        QTest::qWait(1);
    if (tool <= 0) {
        qWarning("%s did not start", toolName.constData());
        return 0;
    }
    const auto shown = [&] { return console.text().section(toolStart, 1); };
    while (!shown().contains(u'%') && !waited.hasExpired(kBoundMs))
        ::usleep(500);
    if (::kill(tool, SIGSTOP) != 0) {
        qWarning("%s ended before it could be held", toolName.constData());
        return 0;
    }
    return tool;
}

void TestJobFaults::expectEnd(const QString &endMessage, const QString &said, const QString &jobMessage,
                              const QString &consoleMessage)
{
    QCOMPARE(endMessage.left(jobMessage.size()), jobMessage);
    if (jobMessage.isEmpty())
        QCOMPARE(endMessage, QString());
    QVERIFY2(said.contains(consoleMessage), qPrintable(said));
    // Nothing half made, under any name.
    if (QFileInfo::exists(m_mp3Host))
        QCOMPARE(entries(m_mp3Host).filter(QStringLiteral("track1")), QStringList{"track1.mp3"});
    QStringList left = entries(m_mp3Host);
    left.removeAll(QStringLiteral("track1.mp3"));
    left.removeAll(QStringLiteral("filler"));
    QCOMPARE(left, QStringList());
}

void TestJobFaults::expectTempFolderEmpty()
{
    QStringList temp = entries(m_tempHost);
    temp.removeAll(QStringLiteral("filler"));
    QCOMPARE(temp, QStringList());
}

// No room for the rip's batch file: the job names it and runs nothing.
void TestJobFaults::faultBeforeTheRip()
{
    QString why;
    if (!smallDriveE(64 * 1024, &why))
        QSKIP(qPrintable(why));
    prepare(kShortTrack, QStringLiteral("e:\\"), QStringLiteral("c:\\mp3"));
    QVERIFY(fillSmallDrive(0));

    ConsoleCapture console;
    Job job({1});
    QSignalSpy ended(&job, &Job::ended);
    job.start(false);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();

    expectEnd(ended.first().at(0).toString(), said, QStringLiteral("The batch file e:\\cddaset.bat cannot be written: "), {});
    QCOMPARE(read(m_mp3Host + QStringLiteral("/track1.mp3")), kOldMp3);
    expectTempFolderEmpty();
}

// Faults made while cdda.exe is held in the middle of its rip.
void TestJobFaults::faultDuringTheRip_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("jobMessage");     // what the job ends with; empty: it made the track
    QTest::addColumn<QString>("consoleMessage"); // what cdda says in its console

    using enum Fault;
    QTest::newRow("full disk")
        << DiskFull << kNotRipped + "cdda could not write the WAV file (cdda exit status 3)."
        << "cdda: cannot write e:\\tmpfil1.wav: No space left on device";
    QTest::newRow("temporary folder gone")
        << TempFolderGone << kTempFolderGone << "cdda: cannot write c:\\windows\\temp\\tmpfil1.wav: ";
    QTest::newRow("disc image cut short")
        << ImageCut << kNotRipped + "cdda could not read the disc (cdda exit status 4)."
        << " sectors of track 1 on d: could not be read; c:\\windows\\temp\\tmpfil1.wav was not written";
    // Whether the rip reads on from the image it has open, the end says
    // whether the track was made.
    QTest::newRow("disc image removed") << ImageRemoved << "" << "";
}

void TestJobFaults::faultDuringTheRip()
{
    QFETCH(Fault, fault);
    QFETCH(QString, jobMessage);
    QFETCH(QString, consoleMessage);
    using enum Fault;
    QString tempFolder = QStringLiteral("c:\\windows\\temp");
    if (fault == DiskFull) {
        // Room for the rip until the tool is held; none after.
        QString why;
        if (!smallDriveE(16 << 20, &why))
            QSKIP(qPrintable(why));
        tempFolder = QStringLiteral("e:\\");
    }
    prepare(kLongTrack, tempFolder, QStringLiteral("c:\\mp3"));

    ConsoleCapture console;
    Job job({1});
    QSignalSpy ended(&job, &Job::ended);
    job.start(false);
    {
        const pid_t tool = holdTool(console, true);
        QVERIFY(tool > 0);
        const auto goOn = qScopeGuard([tool] { ::kill(tool, SIGCONT); });
        if (console.text().contains(QStringLiteral("100%")))
            QSKIP("the rip ended before the fault could be made");
        switch (fault) {
        case DiskFull:
            QVERIFY(fillSmallDrive(0));
            break;
        case TempFolderGone:
            QVERIFY(QDir(m_tempHost).removeRecursively());
            break;
        case ImageCut:
            QVERIFY(QFile::resize(cdimage::binPathFor(m_cue), 0));
            break;
        default:
            QVERIFY(QFile::remove(cdimage::binPathFor(m_cue)) && QFile::remove(m_cue));
            break;
        }
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();

    const QString endMessage = ended.first().at(0).toString();
    const QByteArray mp3 = read(m_mp3Host + QStringLiteral("/track1.mp3"));
    if (fault == ImageRemoved) {
        expectEnd(endMessage, said, endMessage.isEmpty() ? QString() : kNotRipped, {});
        // Made only from the whole image it had open: the MP3 file is whole.
        QCOMPARE(endMessage.isEmpty(), mp3 != kOldMp3);
        if (mp3 != kOldMp3)
            QVERIFY2(said.contains(QStringLiteral("l3enc: done")), qPrintable(said));
    } else {
        expectEnd(endMessage, said, jobMessage, consoleMessage);
        QCOMPARE(mp3, kOldMp3);
    }
    expectTempFolderEmpty();
}

// Faults made while l3enc.exe is held in the middle of its encoding.
void TestJobFaults::faultDuringTheEncoding_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("consoleMessage"); // what l3enc says in its console

    using enum Fault;
    QTest::newRow("full disk") << DiskFull << "e:\\track1.mp3: cannot be written (No space left on device)";
    QTest::newRow("MP3 folder gone") << Mp3FolderGone << "c:\\mp3\\track1.mp3: cannot be written";
}

void TestJobFaults::faultDuringTheEncoding()
{
    QFETCH(Fault, fault);
    QFETCH(QString, consoleMessage);
    using enum Fault;
    QString mp3Folder = QStringLiteral("c:\\mp3");
    if (fault == Fault::DiskFull) {
        // Room for the MP3 file until the tool is held; none after.
        QString why;
        if (!smallDriveE(16 << 20, &why))
            QSKIP(qPrintable(why));
        mp3Folder = QStringLiteral("e:\\");
    }
    prepare(kLongTrack, QStringLiteral("c:\\windows\\temp"), mp3Folder);

    ConsoleCapture console;
    Job job({1});
    QSignalSpy ended(&job, &Job::ended);
    job.start(false);
    {
        const pid_t tool = holdTool(console, false);
        QVERIFY(tool > 0);
        const auto goOn = qScopeGuard([tool] { ::kill(tool, SIGCONT); });
        if (console.text().section(QStringLiteral("l3enc: c:\\"), 1).contains(QStringLiteral("100%")))
            QSKIP("the encoding ended before the fault could be made");
        if (fault == DiskFull)
            QVERIFY(fillSmallDrive(0));
        else
            QVERIFY(QDir(m_mp3Host).removeRecursively());
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();

    expectEnd(ended.first().at(0).toString(), said, kNotEncoded, consoleMessage);
    if (fault == DiskFull)
        QCOMPARE(read(m_mp3Host + QStringLiteral("/track1.mp3")), kOldMp3);
    expectTempFolderEmpty();
}

// Faults made in the edit pause, before the encoding starts.
void TestJobFaults::faultInTheEditPause_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("jobMessage");
    QTest::addColumn<QString>("consoleMessage"); // what l3enc says in its console; empty: it never ran

    using enum Fault;
    QTest::newRow("temporary folder read-only")
        << TempFolderReadOnly << "The temporary folder c:\\windows\\temp cannot be written: " << "";
    QTest::newRow("temporary folder gone") << TempFolderGone << kTempFolderGone << "";
    QTest::newRow("MP3 folder read-only") << Mp3FolderReadOnly << kNotEncoded << "c:\\mp3\\track1.mp3: cannot be written (";
    QTest::newRow("MP3 folder gone") << Mp3FolderGone << kNotEncoded << "cannot be written: the folder ";
}

void TestJobFaults::faultInTheEditPause()
{
    QFETCH(Fault, fault);
    QFETCH(QString, jobMessage);
    QFETCH(QString, consoleMessage);
    using enum Fault;
    prepare(kShortTrack, QStringLiteral("c:\\windows\\temp"), QStringLiteral("c:\\mp3"));

    ConsoleCapture console;
    Job job({1});
    QSignalSpy ended(&job, &Job::ended);
    job.start(true);
    QTRY_COMPARE_WITH_TIMEOUT(job.stage(), Job::Stage::EditPause, kBoundMs);
    QVERIFY(QFile::exists(m_tempHost + QStringLiteral("/tmpfil1.wav")));
    if (fault == TempFolderReadOnly || fault == Mp3FolderReadOnly) {
        m_lockedFolder = std::make_unique<writefaults::LockedFolder>(fault == TempFolderReadOnly ? m_tempHost : m_mp3Host);
        if (!m_lockedFolder->isValid())
            QSKIP(qPrintable(m_lockedFolder->whyNot()));
    } else {
        QVERIFY(QDir(fault == TempFolderGone ? m_tempHost : m_mp3Host).removeRecursively());
    }
    job.encode();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();

    expectEnd(ended.first().at(0).toString(), said, jobMessage, consoleMessage);
    if (fault != Mp3FolderGone)
        QCOMPARE(read(m_mp3Host + QStringLiteral("/track1.mp3")), kOldMp3);
    if (fault == TempFolderReadOnly)
        QCOMPARE(entries(m_tempHost), QStringList{"tmpfil1.wav"}); // the rip's, which nothing may delete now
    else
        expectTempFolderEmpty();
}

void TestJobFaults::lostTracksNamed_data()
{
    QTest::addColumn<Loss>("loss");
    QTest::addColumn<QString>("message"); // empty: both tracks made

    using enum Loss;
    QTest::newRow("every track made, older MP3 files replaced") << Nothing << QString();
    QTest::newRow("entry past the disc's last track, its older MP3 file in place")
        << TrackPastTheEnd
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 2: not ripped, as cdda found no such drive, disc or audio track (cdda exit status 2).";
    QTest::newRow("damaged image")
        << DamagedImage
        << "2 of the 2 tracks chosen did not become MP3 files:\n"
           "Track 1: not ripped, as cdda could not read the disc (cdda exit status 4).\n"
           "Track 2: not ripped, as cdda found no such drive, disc or audio track (cdda exit status 2).";
    QTest::newRow("MP3 folder refuses the file")
        << Mp3Refused
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 2: not encoded, as l3enc could not make the MP3 file (l3enc exit status 1).";
    QTest::newRow("WAV file deleted in the edit pause")
        << WavDeletedInPause
        << "1 of the 2 tracks chosen did not become an MP3 file:\n"
           "Track 2: its WAV file was deleted in the edit pause.";
}

void TestJobFaults::lostTracksNamed()
{
    QFETCH(Loss, loss);
    QFETCH(QString, message);
    using enum Loss;

    // Two tracks of 1 s; the disc past its end has one.
    const QString cue = m_home->setAudioDisc(u'd', loss == TrackPastTheEnd ? QList<qint64>{kShortTrack}
                                                                            : QList<qint64>{kShortTrack, kShortTrack});
    QVERIFY(!cue.isEmpty());
    if (loss == DamagedImage)
        QVERIFY(QFile::resize(cdimage::binPathFor(cue), 2352 * kShortTrack / 2));
    QVERIFY(writeSettings(QStringLiteral("c:\\windows\\temp"), QStringLiteral("c:\\mp3")));
    const QString mp3 = host(QStringLiteral("mp3"));
    for (const QString &name : {QStringLiteral("track1.mp3"), QStringLiteral("track2.mp3")}) {
        QFile old(mp3 + u'/' + name);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write(kOldMp3) == kOldMp3.size());
    }
    if (loss == Mp3Refused)
        QVERIFY(QFile::remove(mp3 + QStringLiteral("/track2.mp3")) && QDir(mp3).mkdir(QStringLiteral("track2.mp3")));

    ConsoleCapture console;
    Job job({1, 2});
    QSignalSpy ended(&job, &Job::ended);
    job.start(loss == WavDeletedInPause);
    if (loss == WavDeletedInPause) {
        QTRY_COMPARE_WITH_TIMEOUT(job.stage(), Job::Stage::EditPause, kBoundMs);
        QVERIFY(QFile::remove(host(QStringLiteral("windows/temp/tmpfil2.wav"))));
        job.encode();
    }
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();
    QVERIFY2(ended.first().at(0).toString() == message, qPrintable(ended.first().at(0).toString() + u'\n' + said));

    // A track made has a new MP3 file; one lost keeps what stood there.
    const bool secondLost = loss != Nothing;
    QCOMPARE(read(mp3 + QStringLiteral("/track1.mp3")) == kOldMp3, loss == DamagedImage);
    if (loss != Mp3Refused)
        QCOMPARE(read(mp3 + QStringLiteral("/track2.mp3")) == kOldMp3, secondLost);
    QCOMPARE(entries(host(QStringLiteral("windows/temp"))), QStringList());
}

void TestJobFaults::ripsTheDriveChosenInSetup_data()
{
    QTest::addColumn<CdDriver>("driver");
    QTest::addColumn<int>("scsiDevice");
    QTest::addColumn<qint64>("sectors"); // of the track 1 ripped

    // Setup chose e:; track 1 is 1 s on d:, the first CD-ROM drive, and 2 s on e:.
    QTest::newRow("SCSI, default device") << CdDriver::Scsi << 0 << 2 * kShortTrack;
    QTest::newRow("IDE") << CdDriver::Ide << 0 << 2 * kShortTrack;
    QTest::newRow("Win95 ATAPI") << CdDriver::Win95Atapi << 0 << 2 * kShortTrack;
    QTest::newRow("SCSI, device 1: the first drive") << CdDriver::Scsi << 1 << kShortTrack;
}

void TestJobFaults::ripsTheDriveChosenInSetup()
{
    QFETCH(CdDriver, driver);
    QFETCH(int, scsiDevice);
    QFETCH(qint64, sectors);
    QVERIFY(!m_home->setAudioDisc(u'd', {kShortTrack}).isEmpty());
    QVERIFY(!m_home->setAudioDisc(u'e', {2 * kShortTrack}).isEmpty());
    QVERIFY(writeSettings(QStringLiteral("c:\\windows\\temp"), QStringLiteral("c:\\mp3"), QStringLiteral("e: [Disc B]"),
                          driver, scsiDevice));
    // Nothing of ours tells the drive (empty counts as unset): only what the
    // job passes on counts.
    const ScopedVariable noDrive("RIPSTATION_CD_DRIVE", QByteArray());

    ConsoleCapture console;
    Job job({1});
    QSignalSpy ended(&job, &Job::ended);
    job.start(true);
    QTRY_COMPARE_WITH_TIMEOUT(job.stage(), Job::Stage::EditPause, kBoundMs);
    const qint64 wavSize = QFileInfo(host(QStringLiteral("windows/temp/tmpfil1.wav"))).size();
    job.encode();
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);
    const QString said = console.text();
    console.restore();
    QVERIFY2(ended.first().at(0).toString().isEmpty(), qPrintable(ended.first().at(0).toString() + u'\n' + said));

    QCOMPARE(wavSize, 44 + sectors * 2352);
    // The MP3 file holds as many samples as the track: its Info tag says so.
    const QByteArray mp3 = read(host(QStringLiteral("mp3/track1.mp3")));
    QString fault;
    const QList<mp3frames::Frame> frames = mp3frames::readFrames(mp3, &fault);
    QVERIFY2(!frames.isEmpty(), qPrintable(fault));
    const mp3frames::InfoTag tag = mp3frames::readInfoTag(mp3, frames.first());
    QVERIFY(tag.found);
    QCOMPARE(qint64(tag.frames) * 1152 - tag.encoderDelay - tag.padding, sectors * 588);
}

QTEST_GUILESS_MAIN(TestJobFaults)
#include "tst_jobfaults.moc"

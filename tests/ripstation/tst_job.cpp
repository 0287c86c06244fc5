// The job's stages without a window: the batch files it writes and runs with
// the real command processor (no console window), stand-in tools that record
// what they were given, the L3ENC run's current folder, the failures that end
// a job, and a stop request.
#include "ripstation/job.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/hostfolder.h"
#include "ripstation/batchfiles.h"
#include "ripstation/tempfiles.h"
#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/tempsettings.h"
#include "tests/support/sampleconfig.h"
#include "tests/support/scopedvariable.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"
#include "tools/mkcdimage/cdimage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Long enough for a batch of a few stand-in runs on a loaded machine; a job
// that takes longer has hung.
constexpr int kJobTimeoutMs = 30000;
// How long a test looks out for a signal that must not come (a second end):
// a console run's end is reported the moment it comes, so anything due has
// come by then.
constexpr int kQuietMs = 100;

const QString kTempFolder = QStringLiteral("c:\\windows\\temp");
const QString kMp3Folder = QStringLiteral("c:\\mp3");
const QString kStartFolder = QStringLiteral("c:\\windows");
const QByteArray kOldMp3 = "an MP3 from an earlier job\n";

// A name as a single-quoted sh word.
QByteArray shellWord(const QString &text)
{
    return '\'' + QFile::encodeName(text).replace('\'', "'\\''") + '\'';
}

ConfigRecord configRecord(const QString &l3encFolder = QStringLiteral("c:\\l3enc"),
                          const QString &mp3Folder = kMp3Folder)
{
    ConfigRecord config = sampleConfig();
    config.l3encFolder = l3encFolder;
    config.mp3Folder = mp3Folder;
    return config;
}

// What a job's signals said.
struct JobWatch
{
    explicit JobWatch(Job &job)
        : stages(&job, &Job::stageChanged), shown(&job, &Job::commandLineShown), ended(&job, &Job::ended)
    {
    }
    QList<Job::Stage> stageList() const
    {
        QList<Job::Stage> list;
        for (const QList<QVariant> &args : stages)
            list.append(args.at(0).value<Job::Stage>());
        return list;
    }
    QStringList shownLines() const
    {
        QStringList lines;
        for (const QList<QVariant> &args : shown)
            lines.append(args.at(0).toString());
        return lines;
    }
    QString endMessage() const { return ended.isEmpty() ? QString() : ended.first().at(0).toString(); }

    QSignalSpy stages;
    QSignalSpy shown;
    QSignalSpy ended;
};

// How a test breaks the job, and in which stage the fault is met.
enum class Fault {
    TempFolderMissing,
    TempFolderReadOnly,
    TempFolderShared, // others may write in it: a sticky 1777 folder
    BatchNameIsFolder,
    L3encFolderMissing,
    L3encFolderMissingOnOtherDrive,
    L3encFolderOnCdRom,
    TerminalMissing,
    TerminalEndsAtOnce,
    TempSettingsMissing,
    TempFolderRelative,
    ConfigDamaged,
    CdDriveNoLetter,
};
enum class FaultStage { Rip, Encode };
// How the encode run goes in the current-folder test.
enum class EncodeRun { Runs, LaunchFails, EndsWithError };

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(FaultStage)
Q_DECLARE_METATYPE(EncodeRun)

class TestJob : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void wholeJob_data();
    void wholeJob();
    void editPauseKeepsEachWavOnItsTrack();
    void l3encFolderCurrentForTheRun_data();
    void l3encFolderCurrentForTheRun();
    void faultEndsTheJob_data();
    void faultEndsTheJob();
    void cleanupThatFailsIsSaid();
    void stopDuringRun_data();
    void stopDuringRun();
    void stopWithoutRun_data();
    void stopWithoutRun();
    void folderOfTheRipKeptInThePause();
    void secondJobFindsTheFolderTaken();

private:
    QString host(const QString &relativeToDriveC) const { return m_home->driveC() + u'/' + relativeToDriveC; }
    // Each helper says whether it could do its part; a test goes on only when it could.
    bool writeSettings(const ConfigRecord &config, const QString &tempFolder = kTempFolder);
    // Stand-in cdda.exe and l3enc.exe: each appends "<tool> <arguments>" to
    // the run record and copies the batch file that runs it, with its mode;
    // cdda writes "ripped track <T>" into its /F file; l3enc records its
    // folder and writes "encoded " and the WAV's bytes into its MP3 file.
    bool installStandIns(const QString &tempHostFolder, const QString &l3encHostFolder = {});
    QByteArray batchCopy(const QString &batchName) const;
    QByteArray batchMode(const QString &batchName) const;
    QStringList runs() const;
    QStringList filesIn(const QString &hostFolder, const QString &pattern) const;
    bool startInFolder(const QString &dosFolder);
    // The usual settings and stand-ins, the job started in kStartFolder.
    bool setUpInStartFolder();
    // Consoles in a window of the terminal program (none is shown otherwise).
    void useTerminal(const QByteArray &program);
    bool waitForEditPause(Job &job);
    // Starts the stage's console run: the rip, or the encoding after the
    // edit pause. `beforeRun` (which may fail) comes just before it.
    bool startRun(Job &job, FaultStage stage, const std::function<bool()> &beforeRun = {});
    bool breakJob(Fault fault);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QString m_testFolder;
    std::optional<ScopedVariable> m_console;
    std::optional<ScopedVariable> m_terminal;
    QString m_record;
    QString m_l3encFolderSeen;
    std::unique_ptr<writefaults::LockedFolder> m_lockedFolder;
};

void TestJob::init()
{
    m_testFolder = QDir::currentPath();
    m_console.emplace("RIPSTATION_CONSOLE", "none");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    m_record = m_home->path() + QStringLiteral("/runs.txt");
    m_l3encFolderSeen = m_home->path() + QStringLiteral("/l3enc-folder.txt");
    QVERIFY(QDir().mkpath(host(QStringLiteral("mp3"))));
    m_home->writeFile(QStringLiteral("mp3/track1.mp3"), kOldMp3);
}

void TestJob::cleanup()
{
    m_lockedFolder.reset();
    m_terminal.reset();
    m_console.reset();
    QDir::setCurrent(m_testFolder);
    m_startup.reset();
    m_home.reset();
}

bool TestJob::writeSettings(const ConfigRecord &config, const QString &tempFolder)
{
    return m_startup->write(settings::kConfigFileName, configFileContent(config))
        && m_startup->write(settings::kTempSettingsFileName, tempSettingsFileContent({tempFolder, 0}));
}

bool TestJob::installStandIns(const QString &tempHostFolder, const QString &l3encHostFolder)
{
    // DOS names on c: as host paths, for the files the tools are told to make.
    const QByteArray start =
        "#!/bin/sh\n"
        "tohost() { printf '%s' \"$1\" | sed -e 's|^[cC]:|'" + shellWord(m_home->driveC()) + "'|' -e 's|\\\\|/|g'; }\n";
    const auto recording = [&](const QString &tool, const QString &batchName) {
        const QByteArray batch = shellWord(tempHostFolder + u'/' + batchName);
        return start + "printf '" + tool.toUtf8() + " %s\\n' \"$*\" >> " + shellWord(m_record) + "\n"
             + "cp " + batch + ' ' + shellWord(m_home->path() + u'/' + batchName + QStringLiteral(".copy")) + "\n"
             + "stat -c %a " + batch + " > " + shellWord(m_home->path() + u'/' + batchName + QStringLiteral(".mode")) + "\n";
    };
    const QByteArray cdda = recording(QStringLiteral("cdda"), kRipBatchName)
                          + "track=; out=\n"
                            "while [ $# -gt 0 ]; do\n"
                            "  case \"$1\" in /T) track=$2 ;; /F) out=$2 ;; esac\n"
                            "  shift\n"
                            "done\n"
                            "printf 'ripped track %s\\n' \"$track\" > \"$(tohost \"$out\")\"\n";
    const QByteArray l3enc = recording(QStringLiteral("l3enc"), kEncodeBatchName)
                           + "pwd -P > " + shellWord(m_l3encFolderSeen) + "\n"
                           + "{ printf 'encoded '; cat \"$(tohost \"$1\")\"; } > \"$(tohost \"$2\")\"\n";

    QStringList programs{m_home->writeFile(QStringLiteral("cdda/cdda.exe"), cdda),
                         m_home->writeFile(QStringLiteral("l3enc/l3enc.exe"), l3enc)};
    if (!l3encHostFolder.isEmpty()) {
        QFile file(l3encHostFolder + QStringLiteral("/l3enc.exe"));
        if (!QDir().mkpath(l3encHostFolder) || !file.open(QIODevice::WriteOnly) || file.write(l3enc) != l3enc.size())
            return false;
        programs.append(file.fileName());
    }
    for (const QString &program : programs) {
        if (!QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    return true;
}

QByteArray TestJob::batchCopy(const QString &batchName) const
{
    QFile file(m_home->path() + u'/' + batchName + QStringLiteral(".copy"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray TestJob::batchMode(const QString &batchName) const
{
    QFile file(m_home->path() + u'/' + batchName + QStringLiteral(".mode"));
    return file.open(QIODevice::ReadOnly) ? file.readAll().trimmed() : QByteArray();
}

QStringList TestJob::runs() const
{
    QFile file(m_record);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QStringList TestJob::filesIn(const QString &hostFolder, const QString &pattern) const
{
    return QDir(hostFolder).entryList({pattern}, QDir::Files | QDir::Hidden, QDir::Name);
}

bool TestJob::startInFolder(const QString &dosFolder)
{
    const platform::Result<QString> current =
        platform::enterFolder(dosFolder) ? platform::currentDosFolder() : platform::Result<QString>::failure({});
    return current && current.value() == dosFolder;
}

bool TestJob::setUpInStartFolder()
{
    return writeSettings(configRecord()) && installStandIns(host(QStringLiteral("windows/temp")))
        && startInFolder(kStartFolder);
}

void TestJob::useTerminal(const QByteArray &program)
{
    m_console.emplace("RIPSTATION_CONSOLE", "window");
    m_terminal.emplace("RIPSTATION_TERMINAL", program);
}

bool TestJob::waitForEditPause(Job &job)
{
    job.start(true);
    return QTest::qWaitFor([&job] { return job.stage() != Job::Stage::Ripping; }, kJobTimeoutMs)
        && job.stage() == Job::Stage::EditPause && !job.isRunning();
}

bool TestJob::startRun(Job &job, FaultStage stage, const std::function<bool()> &beforeRun)
{
    if (stage == FaultStage::Encode && !waitForEditPause(job))
        return false;
    if (beforeRun && !beforeRun())
        return false;
    if (stage == FaultStage::Encode)
        job.encode();
    else
        job.start(false);
    return true;
}

// --- A whole job ---

void TestJob::wholeJob_data()
{
    QTest::addColumn<QString>("tempFolder");
    QTest::addColumn<QString>("tempHost"); // relative to drive_c
    QTest::addColumn<QString>("mp3Folder");
    QTest::addColumn<QString>("mp3Host");
    QTest::addColumn<QByteArray>("ripBatch");
    QTest::addColumn<QByteArray>("encodeBatch");
    QTest::addColumn<QStringList>("shownLines");

    QTest::newRow("plain names")
        << kTempFolder << "windows/temp" << kMp3Folder << "mp3"
        << QByteArray("c:\\cdda\\cdda /T 2 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /M\r\n"
                      "c:\\cdda\\cdda /T 7 /W /O /F c:\\windows\\temp\\tmpfil2.wav /NJC /M\r\n")
        << QByteArray("l3enc c:\\windows\\temp\\tmpfil1.wav c:\\mp3\\track2.mp3 -br 128000 -crc\r\n"
                      "l3enc c:\\windows\\temp\\tmpfil2.wav c:\\mp3\\track7.mp3 -br 128000 -crc\r\n")
        << QStringList{"cdda /T 7 /W /O /F c:\\windows\\temp\\tmpfil2.wav /NJC /M",
                       "l3enc c:\\windows\\temp\\tmpfil2.wav c:\\mp3\\track7.mp3 -br 128000 -crc"};
    QTest::newRow("names with blanks")
        << "c:\\my temp" << "my temp" << "c:\\my music" << "my music"
        << QByteArray("c:\\cdda\\cdda /T 2 /W /O /F \"c:\\my temp\\tmpfil1.wav\" /NJC /M\r\n"
                      "c:\\cdda\\cdda /T 7 /W /O /F \"c:\\my temp\\tmpfil2.wav\" /NJC /M\r\n")
        << QByteArray("l3enc \"c:\\my temp\\tmpfil1.wav\" \"c:\\my music\\track2.mp3\" -br 128000 -crc\r\n"
                      "l3enc \"c:\\my temp\\tmpfil2.wav\" \"c:\\my music\\track7.mp3\" -br 128000 -crc\r\n")
        << QStringList{"cdda /T 7 /W /O /F \"c:\\my temp\\tmpfil2.wav\" /NJC /M",
                       "l3enc \"c:\\my temp\\tmpfil2.wav\" \"c:\\my music\\track7.mp3\" -br 128000 -crc"};
    QTest::newRow("drive roots")
        << "c:\\" << "" << "c:\\" << ""
        << QByteArray("c:\\cdda\\cdda /T 2 /W /O /F c:\\tmpfil1.wav /NJC /M\r\n"
                      "c:\\cdda\\cdda /T 7 /W /O /F c:\\tmpfil2.wav /NJC /M\r\n")
        << QByteArray("l3enc c:\\tmpfil1.wav c:\\track2.mp3 -br 128000 -crc\r\n"
                      "l3enc c:\\tmpfil2.wav c:\\track7.mp3 -br 128000 -crc\r\n")
        << QStringList{"cdda /T 7 /W /O /F c:\\tmpfil2.wav /NJC /M", "l3enc c:\\tmpfil2.wav c:\\track7.mp3 -br 128000 -crc"};
}

void TestJob::wholeJob()
{
    QFETCH(QString, tempFolder);
    QFETCH(QString, tempHost);
    QFETCH(QString, mp3Folder);
    QFETCH(QString, mp3Host);
    QFETCH(QByteArray, ripBatch);
    QFETCH(QByteArray, encodeBatch);
    QFETCH(QStringList, shownLines);
    const QString tempHostFolder = QDir::cleanPath(host(tempHost));
    const QString mp3HostFolder = QDir::cleanPath(host(mp3Host));
    QVERIFY(QDir().mkpath(tempHostFolder));
    QVERIFY(QDir().mkpath(mp3HostFolder));
    QVERIFY(writeSettings(configRecord(QStringLiteral("c:\\l3enc"), mp3Folder), tempFolder));
    QVERIFY(installStandIns(tempHostFolder));
    // A WAV left by an earlier job goes too.
    m_home->writeFile(tempHost + QStringLiteral("/tmpfil9.wav"), "left over");

    Job job({2, 7});
    JobWatch watch(job);
    job.start(false);
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QCOMPARE(watch.endMessage(), QString());

    using enum Job::Stage;
    QCOMPARE(watch.stageList(), (QList<Job::Stage>{Ripping, Encoding, Cleanup, Done}));
    QCOMPARE(batchCopy(kRipBatchName), ripBatch);
    QCOMPARE(batchCopy(kEncodeBatchName), encodeBatch);
    QCOMPARE(batchMode(kRipBatchName), QByteArray("600"));
    QCOMPARE(batchMode(kEncodeBatchName), QByteArray("600"));
    QCOMPARE(watch.shownLines(), shownLines);
    // Each line ran once, in order; the MP3 files below show that a quoted
    // name reached the tool as one argument.
    QStringList ran;
    for (const QByteArray &line : (ripBatch + encodeBatch).split('\n')) {
        if (!line.isEmpty())
            ran.append(QString::fromUtf8(line.chopped(1)).remove(u'"').remove(QStringLiteral("c:\\cdda\\")));
    }
    QCOMPARE(runs(), ran);

    for (int track : {2, 7}) {
        QFile mp3(mp3HostFolder + QStringLiteral("/track%1.mp3").arg(track));
        QVERIFY2(mp3.open(QIODevice::ReadOnly), qPrintable(mp3.fileName()));
        QCOMPARE(mp3.readAll(), "encoded ripped track " + QByteArray::number(track) + '\n');
    }
    QCOMPARE(filesIn(tempHostFolder, QStringLiteral("*.bat")), QStringList());
    QCOMPARE(filesIn(tempHostFolder, QStringLiteral("tmpfil*")), QStringList());
    QTest::qWait(kQuietMs);
    QCOMPARE(watch.ended.size(), 1);
}

// --- The edit pause ---

void TestJob::editPauseKeepsEachWavOnItsTrack()
{
    QVERIFY(writeSettings(configRecord()));
    const QString temp = host(QStringLiteral("windows/temp"));
    QVERIFY(installStandIns(temp));
    Job job({3, 5, 9});
    JobWatch watch(job);
    QVERIFY(waitForEditPause(job));

    QCOMPARE(watch.ended.size(), 0);
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/l3encset.bat")));
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/cddaset.bat")));
    QCOMPARE(filesIn(temp, QStringLiteral("tmpfil*")),
             (QStringList{"tmpfil1.wav", "tmpfil2.wav", "tmpfil3.wav"}));
    QVERIFY(QFile::remove(temp + QStringLiteral("/tmpfil2.wav")));

    job.encode();
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QCOMPARE(watch.endMessage(), QStringLiteral("1 of the 3 tracks chosen did not become an MP3 file:\n"
                                                "Track 5: its WAV file was deleted in the edit pause."));
    using enum Job::Stage;
    QCOMPARE(watch.stageList(), (QList<Job::Stage>{Ripping, EditPause, Encoding, Cleanup, Done}));
    QCOMPARE(runs().mid(3),
             (QStringList{"l3enc c:\\windows\\temp\\tmpfil1.wav c:\\mp3\\track3.mp3 -br 128000 -crc",
                          "l3enc c:\\windows\\temp\\tmpfil3.wav c:\\mp3\\track9.mp3 -br 128000 -crc"}));
    const QString mp3 = host(QStringLiteral("mp3"));
    QCOMPARE(filesIn(mp3, QStringLiteral("*.mp3")), (QStringList{"track1.mp3", "track3.mp3", "track9.mp3"}));
    for (int track : {3, 9}) {
        QFile file(mp3 + QStringLiteral("/track%1.mp3").arg(track));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "encoded ripped track " + QByteArray::number(track) + '\n');
    }
    QCOMPARE(filesIn(temp, QStringLiteral("tmpfil*")), QStringList());
}

// --- The L3ENC run's current folder ---

void TestJob::l3encFolderCurrentForTheRun_data()
{
    QTest::addColumn<QString>("startFolder");
    QTest::addColumn<QString>("l3encFolder");
    QTest::addColumn<QString>("l3encHost"); // under the home; empty: c:\l3enc
    QTest::addColumn<EncodeRun>("run");

    QTest::newRow("same drive") << kStartFolder << "c:\\l3enc" << "" << EncodeRun::Runs;
    QTest::newRow("another fixed drive") << kStartFolder << "e:\\enc" << "drive_e/enc" << EncodeRun::Runs;
    QTest::newRow("no drive letter: the current drive")
        << "e:\\music" << "\\enc" << "drive_e/enc" << EncodeRun::Runs;
    QTest::newRow("another drive, launch fails")
        << kStartFolder << "e:\\enc" << "drive_e/enc" << EncodeRun::LaunchFails;
    QTest::newRow("another drive, run fails")
        << kStartFolder << "e:\\enc" << "drive_e/enc" << EncodeRun::EndsWithError;
}

void TestJob::l3encFolderCurrentForTheRun()
{
    QFETCH(QString, startFolder);
    QFETCH(QString, l3encFolder);
    QFETCH(QString, l3encHost);
    QFETCH(EncodeRun, run);
    m_home->setDrive(u'e', m_home->path() + QStringLiteral("/drive_e"));
    QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/drive_e/music")));
    const QString l3encHostFolder = l3encHost.isEmpty() ? QString() : m_home->path() + u'/' + l3encHost;
    QVERIFY(writeSettings(configRecord(l3encFolder)));
    QVERIFY(installStandIns(host(QStringLiteral("windows/temp")), l3encHostFolder));
    QVERIFY(startInFolder(startFolder));
    const QString startHost = QDir::currentPath();

    Job job({1});
    JobWatch watch(job);
    QVERIFY(waitForEditPause(job));
    if (run == EncodeRun::LaunchFails)
        useTerminal("no-such-terminal-program");
    else if (run == EncodeRun::EndsWithError)
        useTerminal("false");
    job.encode();
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);

    if (run == EncodeRun::Runs) {
        QCOMPARE(watch.endMessage(), QString());
        QFile seen(m_l3encFolderSeen);
        QVERIFY(seen.open(QIODevice::ReadOnly));
        const QString expected = l3encHostFolder.isEmpty() ? host(QStringLiteral("l3enc")) : l3encHostFolder;
        QCOMPARE(QString::fromUtf8(seen.readAll().trimmed()), QFileInfo(expected).canonicalFilePath());
    } else {
        QVERIFY(!watch.endMessage().isEmpty());
        QVERIFY(!QFileInfo::exists(m_l3encFolderSeen));
    }
    QCOMPARE(QDir::currentPath(), startHost);
    const platform::Result<QString> current = platform::currentDosFolder();
    QVERIFY(current);
    QCOMPARE(current.value(), startFolder);
}

// --- Faults that end the job ---

bool TestJob::breakJob(Fault fault)
{
    const QString temp = host(QStringLiteral("windows/temp"));
    switch (fault) {
    case Fault::TempFolderMissing:
        return QDir(temp).removeRecursively();
    case Fault::TempFolderReadOnly:
        m_lockedFolder = std::make_unique<writefaults::LockedFolder>(temp);
        return m_lockedFolder->isValid();
    case Fault::TempFolderShared:
        return ::chmod(QFile::encodeName(temp).constData(), 01777) == 0;
    case Fault::BatchNameIsFolder:
        return QDir().mkpath(temp + u'/' + kRipBatchName) && QDir().mkpath(temp + u'/' + kEncodeBatchName);
    case Fault::L3encFolderMissing:
        return writeSettings(configRecord(QStringLiteral("c:\\nol3enc")));
    case Fault::L3encFolderMissingOnOtherDrive:
        m_home->setDrive(u'e', m_home->path() + QStringLiteral("/drive_e"));
        return QDir().mkpath(m_home->path() + QStringLiteral("/drive_e"))
            && writeSettings(configRecord(QStringLiteral("e:\\nol3enc")));
    case Fault::L3encFolderOnCdRom: {
        cdimage::ImageSpec spec;
        spec.tracks = {{cdimage::TrackKind::Audio, 40}};
        const QString cue = m_home->path() + QStringLiteral("/disc.cue");
        m_home->setDrive(u'e', cue);
        return cdimage::writeImage(cue, spec).ok() && writeSettings(configRecord(QStringLiteral("e:\\l3enc")));
    }
    case Fault::TerminalMissing:
        useTerminal("no-such-terminal-program");
        return true;
    case Fault::TerminalEndsAtOnce:
        useTerminal("false");
        return true;
    case Fault::TempSettingsMissing:
        return QFile::remove(m_startup->filePath(settings::kTempSettingsFileName));
    case Fault::TempFolderRelative: // as an older setup saved it
        return writeSettings(configRecord(), QStringLiteral("windows\\temp"));
    case Fault::CdDriveNoLetter: {
        ConfigRecord config = configRecord();
        config.cdDrive = QStringLiteral("1: [Disc B]");
        return writeSettings(config);
    }
    case Fault::ConfigDamaged:
        return m_startup->write(settings::kConfigFileName,
                                "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"d:\"\r\n0\r\n1\r\nnine\r\n");
    }
    return false;
}

void TestJob::faultEndsTheJob_data()
{
    QTest::addColumn<FaultStage>("stage");
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<QString>("named"); // what the message names

    using enum Fault;
    for (FaultStage stage : {FaultStage::Rip, FaultStage::Encode}) {
        const bool rip = stage == FaultStage::Rip;
        const auto row = [&](const char *what, Fault fault, const QString &named) {
            QTest::newRow((QByteArray(rip ? "rip: " : "encode: ") + what).constData()) << stage << fault << named;
        };
        row("temporary folder missing", TempFolderMissing, kTempFolder);
        row("temporary folder not writable", TempFolderReadOnly, kTempFolder);
        row("temporary folder others can write", TempFolderShared,
            kTempFolder + QStringLiteral(" cannot be used: others can write in it (permissions 1777)"));
        row("batch file name taken by a folder", BatchNameIsFolder, rip ? kRipBatchName : kEncodeBatchName);
        row("terminal not found", TerminalMissing, QStringLiteral("no-such-terminal-program"));
        row("terminal ends before the processor starts", TerminalEndsAtOnce, QStringLiteral("false"));
        row("ripstatn.cfg damaged", ConfigDamaged, settings::kConfigFileName);
        if (rip) {
            // The temporary folder is read once, when the job starts.
            row("ripstemp.cfg missing", TempSettingsMissing, settings::kTempSettingsFileName);
            row("temporary folder named relative to the current one", TempFolderRelative,
                QStringLiteral("The temporary folder windows\\temp cannot be used: a job needs its drive letter"));
            // Setup's drive text, of which the first two characters name the drive.
            row("CD-ROM drive no drive letter", CdDriveNoLetter, QStringLiteral("the CD-ROM drive \"1:\""));
        } else {
            row("L3ENC folder missing", L3encFolderMissing, QStringLiteral("c:\\nol3enc"));
            row("L3ENC folder missing on another drive", L3encFolderMissingOnOtherDrive, QStringLiteral("e:\\nol3enc"));
            row("L3ENC folder on a CD-ROM drive", L3encFolderOnCdRom, QStringLiteral("e:\\l3enc"));
        }
    }
}

void TestJob::faultEndsTheJob()
{
    QFETCH(FaultStage, stage);
    QFETCH(Fault, fault);
    QFETCH(QString, named);
    QVERIFY(setUpInStartFolder());
    const QString temp = host(QStringLiteral("windows/temp"));
    const QString startHost = QDir::currentPath();

    Job job({1, 2});
    JobWatch watch(job);
    const bool started = startRun(job, stage, [&] { return breakJob(fault); });
    if (m_lockedFolder && !m_lockedFolder->isValid())
        QSKIP(qPrintable(m_lockedFolder->whyNot()));
    QVERIFY(started);
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);

    QVERIFY2(watch.endMessage().contains(named), qPrintable(watch.endMessage()));
    // A folder that is there, but not writable or not private, is named on Linux too.
    if (fault == Fault::TempFolderReadOnly || fault == Fault::TempFolderShared)
        QVERIFY2(watch.endMessage().endsWith(QStringLiteral("\n(that is %1)").arg(platform::pathForUser(temp, QDir::homePath()))),
                 qPrintable(watch.endMessage()));
    QCOMPARE(job.stage(), Job::Stage::Done);
    QVERIFY(!watch.stageList().contains(Job::Stage::Cleanup));
    const QString mp3 = host(QStringLiteral("mp3"));
    QCOMPARE(filesIn(mp3, QStringLiteral("*")), QStringList{"track1.mp3"});
    QFile old(mp3 + QStringLiteral("/track1.mp3"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), kOldMp3);
    for (const char *batch : {"cddaset.bat", "l3encset.bat"})
        QVERIFY2(!QFileInfo(temp + u'/' + QLatin1StringView(batch)).isFile(), batch);
    for (const QString &run : runs())
        QVERIFY2(!run.startsWith(QStringLiteral("l3enc")), qPrintable(run));
    QCOMPARE(QDir::currentPath(), startHost);
    QCOMPARE(platform::currentDosFolder().value(), kStartFolder);
}

// The sweep at the end cannot delete the rips: the job says which stay,
// rather than end as if it had cleaned up.
void TestJob::cleanupThatFailsIsSaid()
{
    QVERIFY(writeSettings(configRecord()));
    const QString temp = host(QStringLiteral("windows/temp"));
    QVERIFY(installStandIns(temp));
    Job job({1, 2});
    JobWatch watch(job);
    connect(&job, &Job::stageChanged, this, [&](Job::Stage stage) {
        if (stage == Job::Stage::Cleanup)
            m_lockedFolder = std::make_unique<writefaults::LockedFolder>(temp);
    });
    job.start(false);
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QVERIFY(m_lockedFolder);
    if (!m_lockedFolder->isValid())
        QSKIP(qPrintable(m_lockedFolder->whyNot()));

    const QStringList said = watch.endMessage().split(u'\n');
    QCOMPARE(said.size(), 3);
    QCOMPARE(said[0], QStringLiteral("Some temporary WAV files could not be deleted:"));
    for (int k : {1, 2}) {
        const QString line = said[k];
        QVERIFY2(line.startsWith(QStringLiteral("Cannot delete c:\\windows\\temp\\tmpfil%1.wav: ").arg(k)), qPrintable(line));
    }
    QCOMPARE(watch.stageList().last(), Job::Stage::Done);
    QCOMPARE(filesIn(temp, QStringLiteral("*")), (QStringList{"tmpfil1.wav", "tmpfil2.wav"}));
    QCOMPARE(filesIn(host(QStringLiteral("mp3")), QStringLiteral("*")), (QStringList{"track1.mp3", "track2.mp3"}));
}

// --- A stop request ---

void TestJob::stopDuringRun_data()
{
    QTest::addColumn<FaultStage>("stage");
    QTest::newRow("during the rip") << FaultStage::Rip;
    QTest::newRow("during the encode run") << FaultStage::Encode;
}

void TestJob::stopDuringRun()
{
    QFETCH(FaultStage, stage);
    QVERIFY(setUpInStartFolder());
    const QString temp = host(QStringLiteral("windows/temp"));
    const QString startHost = QDir::currentPath();

    Job job({1, 2});
    JobWatch watch(job);
    QVERIFY(startRun(job, stage));
    QVERIFY(job.isRunning());
    job.stop();
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QCOMPARE(watch.endMessage(), QString());
    QTest::qWait(kQuietMs);

    using enum Job::Stage;
    const QList<Job::Stage> expected = stage == FaultStage::Rip
                                           ? QList<Job::Stage>{Ripping, Done}
                                           : QList<Job::Stage>{Ripping, EditPause, Encoding, Done};
    QCOMPARE(watch.stageList(), expected);
    QCOMPARE(watch.ended.size(), 1);
    QCOMPARE(runs().filter(QStringLiteral("l3enc")).size(), stage == FaultStage::Rip ? 0 : 2);
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/l3encset.bat")));
    QVERIFY(!QFileInfo::exists(temp + QStringLiteral("/cddaset.bat")));
    QCOMPARE(QDir::currentPath(), startHost);
}

void TestJob::stopWithoutRun_data()
{
    QTest::addColumn<bool>("ripFirst");
    QTest::newRow("before the start") << false;
    QTest::newRow("in the edit pause") << true;
}

void TestJob::stopWithoutRun()
{
    QFETCH(bool, ripFirst);
    QVERIFY(writeSettings(configRecord()));
    const QString temp = host(QStringLiteral("windows/temp"));
    QVERIFY(installStandIns(temp));
    Job job({1, 2});
    JobWatch watch(job);
    if (ripFirst)
        QVERIFY(waitForEditPause(job));
    const Job::Stage stage = job.stage();
    const QStringList runsBefore = runs();
    const qsizetype stagesBefore = watch.stages.size();

    job.stop();
    job.start(false);
    job.encode();
    QTest::qWait(kQuietMs);
    QVERIFY(!job.isRunning());
    QCOMPARE(job.stage(), stage);
    QCOMPARE(watch.stages.size(), stagesBefore);
    QCOMPARE(runs(), runsBefore);
    QCOMPARE(filesIn(temp, QStringLiteral("*.bat")), QStringList());
    QCOMPARE(filesIn(host(QStringLiteral("mp3")), QStringLiteral("*")), QStringList{"track1.mp3"});
}

// --- One folder per job ---

void TestJob::folderOfTheRipKeptInThePause()
{
    // Setup saves another Temp Dir in the edit pause: the job encodes the
    // rips where they are and sweeps that folder; the new one is the next
    // job's. The other settings read again still count.
    QVERIFY(writeSettings(configRecord()));
    const QString temp = host(QStringLiteral("windows/temp"));
    const QString other = host(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(other));
    QVERIFY(installStandIns(temp));
    QVERIFY(QDir().mkpath(host(QStringLiteral("music"))));
    Job job({4});
    JobWatch watch(job);
    QVERIFY(waitForEditPause(job));
    QCOMPARE(filesIn(temp, QStringLiteral("*.wav")), QStringList{"tmpfil1.wav"});
    QVERIFY(writeSettings(configRecord(QStringLiteral("c:\\l3enc"), QStringLiteral("c:\\music")),
                          QStringLiteral("c:\\other")));
    m_home->writeFile(QStringLiteral("other/tmpfil1.wav"), "another job's");

    job.encode();
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QCOMPARE(watch.endMessage(), QString());
    QFile mp3(host(QStringLiteral("music/track4.mp3")));
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    QCOMPARE(mp3.readAll(), QByteArray("encoded ripped track 4\n"));
    QCOMPARE(filesIn(temp, QStringLiteral("*")), QStringList());
    QCOMPARE(filesIn(other, QStringLiteral("*")), QStringList{"tmpfil1.wav"});
    QVERIFY(job.sweepOnExit());
    QCOMPARE(filesIn(other, QStringLiteral("*")), QStringList{"tmpfil1.wav"});
}

void TestJob::secondJobFindsTheFolderTaken()
{
    // Window A waits in its edit pause; window B's Begin starts nothing and
    // its sweeps leave A's rip alone. Once A is gone, the folder is free.
    QVERIFY(writeSettings(configRecord()));
    const QString temp = host(QStringLiteral("windows/temp"));
    QVERIFY(installStandIns(temp));
    auto first = std::make_unique<Job>(QList<int>{3});
    QVERIFY(waitForEditPause(*first));
    const QStringList runsOfFirst = runs();

    {
        Job second({1});
        JobWatch watch(second);
        second.start(false);
        QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
        QVERIFY2(watch.endMessage().startsWith(QStringLiteral(
                     "The temporary folder c:\\windows\\temp is in use by another job, in another Ripstation window.")),
                 qPrintable(watch.endMessage()));
        QVERIFY(second.sweepOnExit());
        QVERIFY(sweepTempFolder());
    }
    QCOMPARE(runs(), runsOfFirst);
    QFile wav(temp + QStringLiteral("/tmpfil1.wav"));
    QVERIFY(wav.open(QIODevice::ReadOnly));
    QCOMPARE(wav.readAll(), QByteArray("ripped track 3\n"));
    wav.close();

    first.reset(); // the window closed; a job killed lets go as well
    QVERIFY(sweepTempFolder());
    QCOMPARE(filesIn(temp, QStringLiteral("*.wav")), QStringList());
    Job third({1});
    JobWatch watch(third);
    third.start(false);
    QTRY_COMPARE_WITH_TIMEOUT(watch.ended.size(), 1, kJobTimeoutMs);
    QCOMPARE(watch.endMessage(), QString());
}

QTEST_GUILESS_MAIN(TestJob)
#include "tst_job.moc"

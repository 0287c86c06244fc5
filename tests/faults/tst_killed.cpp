// A console killed during each stage of a job, with the command processor
// run without a window: the job takes the console's end for the end of its
// run, as it takes a window the user closed, and goes on with what was made
// whole; nothing half made is encoded and no earlier MP3 file is touched.
// And the main program killed in each stage of a job, on the real tools, and
// started again: its sweep removes the WAV files the job left.
#include "ripstation/job.h"

#include "ripstation/tempfiles.h"
#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/tempsettings.h"
#include "tests/support/processes.h"
#include "tests/support/sampleconfig.h"
#include "tests/support/scopedvariable.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/toolrun.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <optional>

#include <csignal>
#include <sys/types.h>

namespace {

constexpr int kBoundMs = 30000;
const QByteArray kOldMp3 = "an MP3 from an earlier job\n";

enum class Stage { Rip, Encode };
// Where the main program is when it is killed.
enum class ProgramKilled { Ripping, EditPause, Encoding };
enum class Kill {
    Window,          // the processor killed and its program hung up, as a closed window does
    ProcessorAlone,  // the processor killed; the program it ran is left to end by itself
};

// A name as a single-quoted sh word.
QByteArray shellWord(const QString &text)
{
    return '\'' + QFile::encodeName(text).replace('\'', "'\\''") + '\'';
}

bool running(pid_t pid)
{
    return ::kill(pid, 0) == 0;
}

} // namespace

Q_DECLARE_METATYPE(Stage)
Q_DECLARE_METATYPE(Kill)
Q_DECLARE_METATYPE(ProgramKilled)

class TestKilled : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void consoleKilled_data();
    void consoleKilled();
    void programKilledAndStartedAgain_data();
    void programKilledAndStartedAgain();

private:
    QString host(const QString &relativeToDriveC) const { return m_home->driveC() + u'/' + relativeToDriveC; }
    // Stand-ins for cdda.exe and l3enc.exe that make their files whole or
    // not at all, as the real tools do: under a hidden name first, then
    // renamed. The run of track 2 (tmpfil2.wav) by the tool named in the
    // file slow.tool tells its pid and its console's in slow.pid, then waits
    // for the file "go" in the home.
    bool installStandIns();
    std::optional<std::pair<pid_t, pid_t>> slowRun() const; // the program's pid and its processor's
    QByteArray read(const QString &path) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    // Consoles run without a window.
    std::optional<ScopedVariable> m_console;
    pid_t m_leftRunning = 0;
};

void TestKilled::init()
{
    m_console.emplace("RIPSTATION_CONSOLE", "none");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    ConfigRecord config = sampleConfig();
    config.jitterCorrection = 1;
    QVERIFY(m_startup->write(settings::kConfigFileName, configFileContent(config)));
    QVERIFY(m_startup->write(settings::kTempSettingsFileName, tempSettingsFileContent({"c:\\windows\\temp", 0})));
    QVERIFY(QDir().mkpath(host(QStringLiteral("mp3"))));
    m_home->writeFile(QStringLiteral("mp3/track2.mp3"), kOldMp3);
}

void TestKilled::cleanup()
{
    // A program a test left running goes now, whatever the test found.
    if (m_leftRunning > 0)
        ::kill(m_leftRunning, SIGKILL);
    m_leftRunning = 0;
    m_console.reset();
    m_startup.reset();
    m_home.reset();
}

bool TestKilled::installStandIns()
{
    const QByteArray home = shellWord(m_home->path());
    const QByteArray start =
        "#!/bin/sh\n"
        "tohost() { printf '%s' \"$1\" | sed -e 's|^[cC]:|'" + shellWord(m_home->driveC()) + "'|' -e 's|\\\\|/|g'; }\n"
        // Whole or not at all: a hidden name in the same folder, then the rename.
        "whole() { part=\"$(dirname \"$1\")/.part$$\"; cat > \"$part\" && mv \"$part\" \"$1\"; }\n"
        "slow() {\n"
        "  [ \"$(cat " + home + "/slow.tool)\" = \"$1\" ] || return 0\n"
        "  echo \"$$ $PPID\" > " + home + "/slow.pid\n"
        "  n=0; while [ ! -e " + home + "/go ] && [ $n -lt 1500 ]; do sleep 0.02; n=$((n + 1)); done\n"
        "}\n";
    const QByteArray cdda = start
                          + "track=; out=\n"
                            "while [ $# -gt 0 ]; do case \"$1\" in /T) track=$2 ;; /F) out=$2 ;; esac; shift; done\n"
                            "case \"$out\" in *tmpfil2.wav) slow cdda ;; esac\n"
                            "printf 'ripped track %s\\n' \"$track\" | whole \"$(tohost \"$out\")\"\n";
    const QByteArray l3enc = start
                           + "case \"$1\" in *tmpfil2.wav) slow l3enc ;; esac\n"
                             "wav=\"$(tohost \"$1\")\"; [ -f \"$wav\" ] || exit 1\n"
                             "{ printf 'encoded '; cat \"$wav\"; } | whole \"$(tohost \"$2\")\"\n";
    for (const auto &[path, script] : {std::pair{QStringLiteral("cdda/cdda.exe"), cdda},
                                        std::pair{QStringLiteral("l3enc/l3enc.exe"), l3enc}}) {
        if (!QFile::setPermissions(m_home->writeFile(path, script),
                                   QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            return false;
    }
    return true;
}

std::optional<std::pair<pid_t, pid_t>> TestKilled::slowRun() const
{
    const QList<QByteArray> pids = read(m_home->path() + QStringLiteral("/slow.pid")).trimmed().split(' ');
    if (pids.size() != 2)
        return std::nullopt;
    return std::pair{pid_t(pids[0].toInt()), pid_t(pids[1].toInt())};
}

QByteArray TestKilled::read(const QString &path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void TestKilled::consoleKilled_data()
{
    QTest::addColumn<Stage>("stage");
    QTest::addColumn<Kill>("kill");
    QTest::newRow("rip: console window killed") << Stage::Rip << Kill::Window;
    QTest::newRow("rip: command processor killed alone") << Stage::Rip << Kill::ProcessorAlone;
    QTest::newRow("encode: console window killed") << Stage::Encode << Kill::Window;
    QTest::newRow("encode: command processor killed alone") << Stage::Encode << Kill::ProcessorAlone;
}

void TestKilled::consoleKilled()
{
    QFETCH(Stage, stage);
    QFETCH(Kill, kill);
    const QString temp = host(QStringLiteral("windows/temp"));
    const QString mp3 = host(QStringLiteral("mp3"));
    QVERIFY(installStandIns());
    QFile slowTool(m_home->path() + QStringLiteral("/slow.tool"));
    QVERIFY(slowTool.open(QIODevice::WriteOnly));
    slowTool.write(stage == Stage::Rip ? "cdda" : "l3enc");
    slowTool.close();
    auto job = std::make_unique<Job>(QList<int>{1, 2});
    QSignalSpy ended(job.get(), &Job::ended);
    QSignalSpy stages(job.get(), &Job::stageChanged);
    job->start(stage == Stage::Encode);
    if (stage == Stage::Encode) {
        QTRY_COMPARE_WITH_TIMEOUT(job->stage(), Job::Stage::EditPause, kBoundMs);
        job->encode();
    }
    QTRY_VERIFY_WITH_TIMEOUT(slowRun().has_value(), kBoundMs);
    const auto [program, processor] = *slowRun();
    m_leftRunning = program;
    QCOMPARE(::kill(processor, SIGKILL), 0);
    if (kill == Kill::Window)
        QCOMPARE(::kill(program, SIGHUP), 0);
    QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, kBoundMs);

    // The console's end is the end of its run: the stages after it run on
    // what was made whole, and the end names the track whose line never ran.
    QCOMPARE(ended.first().at(0).toString(),
             QStringLiteral("1 of the 2 tracks chosen did not become an MP3 file:\nTrack 2: not %1, as the batch "
                            "ended before its line.")
                 .arg(stage == Stage::Rip ? "ripped" : "encoded"));
    QCOMPARE(stages.last().at(0).value<Job::Stage>(), Job::Stage::Done);
    QCOMPARE(read(mp3 + QStringLiteral("/track1.mp3")), QByteArray("encoded ripped track 1\n"));
    QCOMPARE(read(mp3 + QStringLiteral("/track2.mp3")), kOldMp3);
    QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());

    if (kill == Kill::ProcessorAlone) {
        // Its program runs on without a console and ends by itself: what it
        // makes late is swept by the main window's next sweep, once the
        // encoding window (and its job) has gone, and an MP3 file it can no
        // longer make keeps the earlier one.
        QVERIFY(running(program));
        QFile(m_home->path() + QStringLiteral("/go")).open(QIODevice::WriteOnly);
        QTRY_VERIFY_WITH_TIMEOUT(!running(program), kBoundMs);
        job.reset();
        QVERIFY(sweepTempFolder().ok());
        QCOMPARE(QDir(temp).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(read(mp3 + QStringLiteral("/track2.mp3")), kOldMp3);
    }
    m_leftRunning = 0;
}

void TestKilled::programKilledAndStartedAgain_data()
{
    QTest::addColumn<ProgramKilled>("when");
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QStringList>("leftWavs"); // by the killed job, whole
    // Track 1 is short, track 2 long enough to be killed in.
    QTest::newRow("while track 2 is ripped") << ProgramKilled::Ripping << QStringList{"1", "2"}
                                             << QStringList{"tmpfil1.wav"};
    QTest::newRow("in the edit pause") << ProgramKilled::EditPause << QStringList{"--wait", "1", "2"}
                                       << QStringList{"tmpfil1.wav", "tmpfil2.wav"};
    QTest::newRow("while track 2 is encoded") << ProgramKilled::Encoding << QStringList{"2"}
                                              << QStringList{"tmpfil1.wav"};
}

void TestKilled::programKilledAndStartedAgain()
{
    QFETCH(ProgramKilled, when);
    QFETCH(QStringList, selection);
    QFETCH(QStringList, leftWavs);
    // The real tools, which the home links in c:\cdda and c:\l3enc.
    QVERIFY(!m_home->setAudioDisc(u'd', {75, 8 * 60 * 75}).isEmpty());
    const QString temp = host(QStringLiteral("windows/temp"));
    const QString mp3 = host(QStringLiteral("mp3"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("RIPSTATION_CONSOLE"), QStringLiteral("none"));
    toolrun::Setup driverSetup;
    driverSetup.program = QStringLiteral("jobdriver");
    driverSetup.arguments = selection;
    driverSetup.workingDir = m_startup->path();
    driverSetup.environment = environment;
    driverSetup.mergedChannels = true;
    driverSetup.childModifier = [] { ::setsid(); }; // the job's console runs go with it
    toolrun::Process driver(driverSetup);
    QVERIFY(driver.start());
    const pid_t program = pid_t(driver.pid());
    QByteArray said;
    const auto reached = [&] {
        said += driver.process().readAll();
        switch (when) {
        case ProgramKilled::Ripping:
            return QFile::exists(temp + QStringLiteral("/tmpfil1.wav")) && processes::namedBelow(program, "cdda.exe");
        case ProgramKilled::EditPause:
            return said.contains("Go to c:\\windows\\temp to edit the WAVs.");
        case ProgramKilled::Encoding:
            return said.contains("l3enc: c:\\windows\\temp\\tmpfil1.wav") && processes::namedBelow(program, "l3enc.exe");
        }
        return false;
    };
    // Looked at often: the rip of track 2 lasts well under a second.
    QElapsedTimer waited;
    waited.start();
    bool inStage = false;
    while (!(inStage = reached()) && !waited.hasExpired(kBoundMs))
        QTest::qWait(2);
    QVERIFY2(inStage, said.constData());
    QCOMPARE(::kill(-program, SIGKILL), 0);
    QVERIFY(driver.finish().crashed);

    // What the job left: the WAV files made whole, nothing half made, and
    // the earlier MP3 file.
    QCOMPARE(QDir(temp).entryList({QStringLiteral("*.wav")}, QDir::Files), leftWavs);
    QCOMPARE(QDir(mp3).entryList(QDir::Files), QStringList{"track2.mp3"});
    QCOMPARE(read(mp3 + QStringLiteral("/track2.mp3")), kOldMp3);

    toolrun::Setup programSetup = driverSetup;
    programSetup.program = QStringLiteral("ripstatn");
    programSetup.arguments = {};
    programSetup.childModifier = {};
    toolrun::Process again(programSetup);
    QVERIFY(again.start());
    QTRY_COMPARE_WITH_TIMEOUT(QDir(temp).entryList({QStringLiteral("tmpfil*")}, QDir::Files), QStringList(), kBoundMs);
    again.process().kill();
    again.finish();
    QCOMPARE(read(mp3 + QStringLiteral("/track2.mp3")), kOldMp3);
}

QTEST_GUILESS_MAIN(TestKilled)
#include "tst_killed.moc"

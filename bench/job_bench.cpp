// What a job costs the main program beyond the tools' own work.
//
// 1. The CPU time the program uses while it waits for a console run: a job
//    over one track whose stand-in cdda.exe sleeps (10 s by default). Only
//    our own CPU time counts (RUSAGE_SELF); the shell and sleep are children.
// 2. The wall time of each stage of a job over 1 and over 10 tracks, with
//    stand-in tools that do nothing but create their output file, repeated
//    (20 times by default); beside it the start of a bare command processor
//    on an empty batch file, which each console stage pays once.
//
// The stand-ins are /bin/sh scripts: a shell starts in about a millisecond,
// far below the command processor, so a compiled no-op would change little.
// Consoles run without a window (RIPSTATION_CONSOLE=none). Everything runs in
// a platform home and a start-up folder of the benchmark's own, removed at
// the end. Usage: job_bench [--runs N] [--wait SECONDS]
//
// 3. With --disc IMAGE.cue [--tracks N]: one real job, with the built
//    cdda.exe and l3enc.exe, over tracks 1 to N (default 10) of the image as
//    drive d:, at the setup's defaults and 128,000 bits a second; prints one
//    line of JSON: the stage times and, in milliseconds from the start, when
//    each WAV and each MP3 file was given its name (its inode's change time),
//    for bench/job_vs_pipeline.sh.

#include "platform/dos/home.h"
#include "platform/dos/toolfiles.h"
#include "platform/system/spawn.h"
#include "ripstation/job.h"
#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/tempsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QList>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <optional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const QString kTempFolder = QStringLiteral("c:\\temp");
const QString kMp3Folder = QStringLiteral("c:\\mp3");

// The figures go to this stream; standard output itself goes to /dev/null
// while jobs run, as the command processor echoes every batch line there.
FILE *g_report = stdout;

// Thrown on a fault, so that the scratch folders are removed on the way out.
struct Failure
{
    QString message;
};

[[noreturn]] void fail(const QString &message)
{
    throw Failure{message};
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval &t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

bool writeFile(const QString &path, const QByteArray &content, QFile::Permissions permissions)
{
    // The tool links of drive_c point at the built tools: a stand-in replaces
    // the link, never the tool behind it.
    QFile::remove(path);
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.setPermissions(permissions);
}

// A platform home and a start-up folder of our own, with settings for a job
// that rips into c:\temp and encodes into c:\mp3.
class Scratch
{
public:
    Scratch()
    {
        if (!m_home.isValid() || !m_startup.isValid())
            fail(QStringLiteral("no temporary folder can be made in %1").arg(QDir::tempPath()));
        qputenv("RIPSTATION_HOME", QFile::encodeName(m_home.path()));
        if (const auto home = platform::ensureHome(); !home)
            fail(home.error());
        for (const QString &folder : {tempHost(), mp3Host()}) {
            if (!QDir().mkpath(folder))
                fail(QStringLiteral("the folder %1 cannot be made").arg(folder));
        }
        // The programs open their settings in the folder they were started in.
        m_previousFolder = QDir::currentPath();
        if (chdir(QFile::encodeName(m_startup.path()).constData()) != 0)
            fail(QStringLiteral("the folder %1 cannot be entered").arg(m_startup.path()));
        settings::rememberStartupFolder();

        ConfigRecord config;
        config.cddaFolder = QStringLiteral("c:\\cdda");
        config.l3encFolder = QStringLiteral("c:\\l3enc");
        config.mp3Folder = kMp3Folder;
        config.cdDrive = QStringLiteral("d:");
        // The setup's defaults, at 128,000 bits a second.
        config.stereo = 1;
        config.jitterCorrection = 1;
        config.bitrateCode = 9;
        TempSettings temp;
        temp.folder = kTempFolder;
        temp.skipCdCheck = 1;
        const auto writeSetting = [this](const QString &name, const QByteArray &content) {
            if (!writeFile(m_startup.filePath(name), content, QFile::ReadOwner | QFile::WriteOwner))
                fail(QStringLiteral("the settings file %1 cannot be written").arg(m_startup.filePath(name)));
        };
        writeSetting(settings::kConfigFileName, configFileContent(config));
        writeSetting(settings::kTempSettingsFileName, tempSettingsFileContent(temp));
    }

    ~Scratch()
    {
        // The temporary folders go with their objects, once we are out of
        // them; where not even / can be entered they go all the same.
        if (chdir(QFile::encodeName(m_previousFolder).constData()) != 0 && chdir("/") != 0)
            return;
    }

    QString driveC() const { return m_home.path() + QStringLiteral("/drive_c"); }
    QString tempHost() const { return driveC() + QStringLiteral("/temp"); }
    QString mp3Host() const { return driveC() + QStringLiteral("/mp3"); }

    // cdda.exe writes its WAV file (the one after /F) after `sleepSeconds`;
    // l3enc.exe its MP3 file (its second argument). The DOS names are those
    // of c:\temp and c:\mp3, so their last part names the host file.
    void installStandIns(int sleepSeconds) const
    {
        const QByteArray sleep = sleepSeconds > 0 ? "sleep " + QByteArray::number(sleepSeconds) + "\n" : "";
        const QByteArray cdda = "#!/bin/sh\n" + sleep
                                + "while [ $# -gt 1 ]; do\n"
                                  "  [ \"$1\" = /F ] && : > '" + QFile::encodeName(tempHost()) + "'/\"${2##*\\\\}\"\n"
                                  "  shift\n"
                                  "done\n";
        const QByteArray l3enc = "#!/bin/sh\n: > '" + QFile::encodeName(mp3Host()) + "'/\"${2##*\\\\}\"\n";
        installStandIn(QStringLiteral("/cdda/cdda.exe"), cdda);
        installStandIn(QStringLiteral("/l3enc/l3enc.exe"), l3enc);
    }

    QString l3encHost() const { return driveC() + QStringLiteral("/l3enc/l3enc.exe"); }

    // The disc image as drive d:.
    void insertDisc(const QString &cueSheet) const
    {
        const QString link = m_home.path() + QStringLiteral("/dosdevices/d:");
        QFile::remove(link);
        if (!QFile::link(QFileInfo(cueSheet).absoluteFilePath(), link))
            fail(QStringLiteral("the drive d: cannot be made for %1").arg(cueSheet));
    }

private:
    void installStandIn(const QString &relative, const QByteArray &script) const
    {
        if (!writeFile(driveC() + relative, script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            fail(QStringLiteral("the stand-in %1 cannot be written").arg(driveC() + relative));
    }

    QTemporaryDir m_home;
    QTemporaryDir m_startup;
    QString m_previousFolder;
};

// Wall times of one job's stages, in milliseconds.
struct StageTimes
{
    double rip = 0;     // start() to the encode stage
    double encode = 0;  // the encode stage to the cleanup
    double cleanup = 0; // the cleanup to the end
    double total = 0;
};

struct JobRun
{
    StageTimes times;
    double cpuSeconds = 0; // ours, start() to ended()
    // By track chosen: when its WAV and its MP3 file got their names, in
    // milliseconds from the start.
    QList<double> wavsNamed;
    QList<double> mp3sNamed;
};

double realMilliseconds(const timespec &t)
{
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// When the file was last given a name (linked or renamed: its inode's
// change time), in milliseconds of the real-time clock; 0 when it is not there.
double namedAt(const QString &path)
{
    struct stat info {};
    return stat(QFile::encodeName(path).constData(), &info) == 0 ? realMilliseconds(info.st_ctim) : 0;
}

QList<int> trackList(int count)
{
    QList<int> tracks;
    for (int track = 1; track <= count; ++track)
        tracks.append(track);
    return tracks;
}

// Runs one whole job over the tracks and checks that it made every MP3 file
// and left no WAV or batch file: a job that failed is never timed.
JobRun runJob(const Scratch &scratch, const QList<int> &tracks)
{
    Job job(tracks);
    QEventLoop loop;
    QElapsedTimer clock;
    JobRun run;
    std::optional<QString> endMessage;
    double encodingAt = 0;
    double cleanupAt = 0;
    const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };

    timespec startedReal {};
    const auto namedTimes = [&](const QString &pattern) {
        QList<double> times;
        for (int k = 1; k <= tracks.size(); ++k)
            times.append(namedAt(pattern.arg(k)) - realMilliseconds(startedReal));
        return times;
    };
    QObject::connect(&job, &Job::stageChanged, &job, [&](Job::Stage stage) {
        if (stage == Job::Stage::Encoding) {
            encodingAt = now();
            // Before the cleanup deletes them.
            run.wavsNamed = namedTimes(scratch.tempHost() + QStringLiteral("/tmpfil%1.wav"));
        } else if (stage == Job::Stage::Cleanup) {
            cleanupAt = now();
        }
    });
    QObject::connect(&job, &Job::notice, &job,
                     [](const QString &message) { std::fprintf(stderr, "job_bench: notice: %s\n", qPrintable(message)); });
    QObject::connect(&job, &Job::ended, &job, [&](const QString &message) {
        const double endAt = now();
        run.cpuSeconds += cpuSeconds();
        run.times = {encodingAt, cleanupAt - encodingAt, endAt - cleanupAt, endAt};
        endMessage = message;
        loop.quit();
    });

    run.cpuSeconds = -cpuSeconds();
    clock_gettime(CLOCK_REALTIME, &startedReal);
    clock.start();
    job.start(false);
    if (!endMessage)
        loop.exec();

    if (!endMessage->isEmpty())
        fail(QStringLiteral("the job ended early: %1").arg(*endMessage));
    run.mp3sNamed = namedTimes(scratch.mp3Host() + QStringLiteral("/track%1.mp3"));
    for (const int track : tracks) {
        const QString mp3 = scratch.mp3Host() + QStringLiteral("/track%1.mp3").arg(track);
        if (!QFile::remove(mp3))
            fail(QStringLiteral("the job made no %1").arg(mp3));
    }
    if (!QDir(scratch.tempHost()).entryList({QStringLiteral("*.wav"), QStringLiteral("*.bat")}, QDir::Files).isEmpty())
        fail(QStringLiteral("the job left WAV or batch files in %1").arg(scratch.tempHost()));
    return run;
}

// Runs the program from the folder, as a console without a window starts
// the processor, and waits for it; milliseconds from the start to its end.
double timedRun(const QString &program, const QList<QByteArray> &argv, const QString &folder)
{
    platform::SpawnRequest request;
    request.program = QFile::encodeName(program);
    request.argv = argv;
    request.workingDir = QFile::encodeName(folder);
    request.nullInput = true;
    QElapsedTimer clock;
    clock.start();
    const platform::Result<pid_t> pid = platform::spawnProcess(request);
    if (!pid)
        fail(QStringLiteral("%1 cannot be started: %2").arg(program, pid.error()));
    int status = 0;
    while (waitpid(pid.value(), &status, 0) < 0 && errno == EINTR) {
    }
    const double elapsed = double(clock.nsecsElapsed()) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        fail(QStringLiteral("%1 failed").arg(program));
    return elapsed;
}

// Times of `runs` runs after one warm-up.
QList<double> timedRuns(int runs, const QString &program, const QList<QByteArray> &argv, const QString &folder)
{
    (void)timedRun(program, argv, folder);
    QList<double> times;
    for (int i = 0; i < runs; ++i)
        times.append(timedRun(program, argv, folder));
    return times;
}

double median(QList<double> values)
{
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double worst(const QList<double> &values)
{
    return *std::max_element(values.begin(), values.end());
}

int positiveArgument(const QStringList &arguments, const QString &name, int fallback)
{
    const qsizetype at = arguments.indexOf(name);
    if (at < 0)
        return fallback;
    bool ok = false;
    const int value = arguments.value(at + 1).toInt(&ok);
    if (!ok || value < 1)
        fail(QStringLiteral("%1 wants a whole number from 1 on").arg(name));
    return value;
}

void report(const Scratch &scratch, int runs, int waitSeconds)
{
    // 1. Waiting.
    std::fprintf(g_report, "Waiting for a console run of %d s (1 track, stand-in cdda.exe sleeps):\n", waitSeconds);
    std::fflush(g_report);
    scratch.installStandIns(waitSeconds);
    const JobRun waited = runJob(scratch, {1});
    const double percent = 100.0 * waited.cpuSeconds / (waited.times.total / 1000.0);
    std::fprintf(g_report, "  wall %.2f s, our CPU %.3f s: %.2f %% of one core (goal under 1 %%: %s)\n\n",
                 waited.times.total / 1000.0, waited.cpuSeconds, percent, percent < 1.0 ? "met" : "MISSED");

    // 2. Overhead.
    scratch.installStandIns(0);
    // The command processor on an empty batch file, and a stand-in alone.
    const QString emptyBatch = scratch.tempHost() + QStringLiteral("/empty.bat");
    if (!writeFile(emptyBatch, {}, QFile::ReadOwner | QFile::WriteOwner))
        fail(QStringLiteral("the batch file %1 cannot be written").arg(emptyBatch));
    const QList<double> processor =
        timedRuns(runs, platform::toolPath(QLatin1StringView(platform::kCommandProcessorFile)),
                  {"command.com", "--folder", QFile::encodeName(scratch.tempHost()), "--", QFile::encodeName(emptyBatch)},
                  scratch.tempHost());
    QFile::remove(emptyBatch);
    const double processorMedian = median(processor);
    const QList<double> standIn = timedRuns(runs, scratch.l3encHost(),
                                            {"l3enc.exe", "c:\\temp\\tmpfil1.wav", "c:\\mp3\\bench.mp3"},
                                            scratch.tempHost());
    QFile::remove(scratch.mp3Host() + QStringLiteral("/bench.mp3"));

    std::fprintf(g_report, "Stage times, %d jobs each after one warm-up; stand-ins only create their file:\n", runs);
    std::fprintf(g_report, "  %-7s %-8s %10s %10s %12s  %s\n", "tracks", "stage", "median ms", "worst ms",
                 "processor %", "goal < 100 ms");
    for (const int count : {1, 10}) {
        const QList<int> tracks = trackList(count);
        (void)runJob(scratch, tracks); // warm-up
        QList<double> rip, encode, cleanup;
        for (int i = 0; i < runs; ++i) {
            const StageTimes times = runJob(scratch, tracks).times;
            rip.append(times.rip);
            encode.append(times.encode);
            cleanup.append(times.cleanup);
        }
        struct Row
        {
            const char *stage;
            const QList<double> &times;
            bool runsProcessor;
        };
        for (const Row &row : {Row{"rip", rip, true}, Row{"encode", encode, true}, Row{"cleanup", cleanup, false}}) {
            const double med = median(row.times);
            const double top = worst(row.times);
            const QByteArray share = row.runsProcessor ? QByteArray::number(100.0 * processorMedian / med, 'f', 0)
                                                       : QByteArrayLiteral("-");
            std::fprintf(g_report, "  %-7d %-8s %10.1f %10.1f %12s  %s\n", count, row.stage, med, top,
                         share.constData(), top < 100.0 ? "met" : "MISSED");
        }
    }
    std::fprintf(g_report, "\nCommand processor alone, empty batch file: median %.1f ms, worst %.1f ms\n",
                 processorMedian, worst(processor));
    std::fprintf(g_report, "Stand-in l3enc.exe alone (a sh script): median %.1f ms, worst %.1f ms\n",
                 median(standIn), worst(standIn));
    std::fprintf(g_report, "(processor %%: its median run as a share of the stage's median. The end of a console\n"
                           " run is reported at once by its end descriptor; only where the system has none is it\n"
                           " asked every %d ms, which adds up to that much to each console stage.)\n",
                 RunAndWait::kPollMilliseconds);
}

// One real job over the disc's first `tracks` tracks, as one line of JSON.
void reportRealJob(const Scratch &scratch, const QString &cueSheet, int tracks)
{
    scratch.insertDisc(cueSheet);
    const JobRun run = runJob(scratch, trackList(tracks));
    const auto list = [](const QList<double> &values) {
        QStringList texts;
        for (const double value : values)
            texts.append(QString::number(value, 'f', 1));
        return texts.join(QStringLiteral(", ")).toUtf8();
    };
    std::fprintf(g_report,
                 "{\"rip\": %.1f, \"encode\": %.1f, \"cleanup\": %.1f, \"total\": %.1f, \"cpu\": %.3f, "
                 "\"wavs\": [%s], \"mp3s\": [%s]}\n",
                 run.times.rip, run.times.encode, run.times.cleanup, run.times.total, run.cpuSeconds,
                 list(run.wavsNamed).constData(), list(run.mp3sNamed).constData());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    try {
        const QStringList arguments = app.arguments();
        const int runs = positiveArgument(arguments, QStringLiteral("--runs"), 20);
        const int waitSeconds = positiveArgument(arguments, QStringLiteral("--wait"), 10);

        // A console window would wait for Enter at the end of each run.
        qputenv("RIPSTATION_CONSOLE", "none");
        std::fflush(stdout);
        g_report = fdopen(dup(STDOUT_FILENO), "w");
        const int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);
        if (!g_report || devNull < 0 || dup2(devNull, STDOUT_FILENO) < 0)
            fail(QStringLiteral("standard output cannot be set aside"));
        close(devNull);

        const Scratch scratch;
        if (const qsizetype disc = arguments.indexOf(QStringLiteral("--disc")); disc >= 0)
            reportRealJob(scratch, arguments.value(disc + 1), positiveArgument(arguments, QStringLiteral("--tracks"), 10));
        else
            report(scratch, runs, waitSeconds);
        std::fflush(g_report);
        return 0;
    } catch (const Failure &failure) {
        std::fprintf(stderr, "job_bench: %s\n", qPrintable(failure.message));
        return 1;
    }
}

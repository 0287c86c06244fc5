// The CD player's sound sink against a PulseAudio server of its own with a
// null sink, as the sink's tests start it: how long open() takes, how soon
// the server says the first byte is heard, how far the played count is from
// where the recorded sound really stops at a pause, and the CPU time the
// playing process spends per minute of sound.
//
// Usage: cdplayer_latency [SECONDS]   sound played for the CPU figure (default 60)

#include "tests/support/soundserver.h"
#include "tools/cdplayer/pulsesink.h"
#include "tools/mkcdimage/cdimage.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

using cdplayer::AudioSink;

constexpr qint64 kBytesPerSecond = AudioSink::kSampleRate * AudioSink::kBytesPerFrame;
constexpr qint64 kChunk = 8 * cdimage::kSectorBytes; // as the player writes, a tenth of a second

double msOf(qint64 bytes)
{
    return 1000.0 * double(bytes) / double(kBytesPerSecond);
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool writeAll(AudioSink &sink, const QByteArray &audio)
{
    for (qsizetype at = 0; at < audio.size(); at += kChunk) {
        const platform::Status written = sink.write(audio.constData() + at, std::min(kChunk, audio.size() - at));
        if (!written) {
            std::fprintf(stderr, "cdplayer_latency: %s\n", qPrintable(written.error()));
            return false;
        }
    }
    return true;
}

int fail(const QString &why)
{
    std::fprintf(stderr, "cdplayer_latency: %s\n", qPrintable(why));
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int cpuSecondsPlayed = argc > 1 ? std::max(1, atoi(argv[1])) : 60;
    SoundServer server;
    if (!server.problem().isEmpty())
        return fail(server.problem());
    const auto sink = cdplayer::makePulseSink(QStringLiteral("cdplayer_latency"));

    // open(), five times, the median.
    QList<qint64> opens;
    for (int run = 0; run < 5; ++run) {
        QElapsedTimer timer;
        timer.start();
        if (const platform::Status opened = sink->open(); !opened)
            return fail(opened.error());
        opens.append(timer.nsecsElapsed() / 1000);
        sink->close();
    }
    std::sort(opens.begin(), opens.end());
    std::printf("open(): %.1f ms (median of 5)\n", double(opens[2]) / 1000.0);

    // From the first write until the server counts a byte heard: the
    // writes fill the buffer at once, as the player's do from a fast disc.
    if (const platform::Status opened = sink->open(); !opened)
        return fail(opened.error());
    const QByteArray audio = cdimage::audioSectors(1, 0, cdimage::kSectorsPerSecond);
    QElapsedTimer sinceWrite;
    sinceWrite.start();
    if (!writeAll(*sink, audio.left(cdplayer::pulsesink::kTargetBufferMs * kBytesPerSecond / 1000 / kChunk * kChunk)))
        return 1;
    while (sink->playedBytes() == 0 && sinceWrite.elapsed() < 5000)
        QThread::usleep(200);
    const qint64 firstHeardUs = sinceWrite.nsecsElapsed() / 1000;
    std::printf("first write to first byte counted heard: %.1f ms\n", double(firstHeardUs) / 1000.0);
    sink->close();

    // Five pauses: the count at each against where the recorded sound stops.
    if (!server.startRecording())
        return fail(server.problem());
    if (const platform::Status opened = sink->open(); !opened)
        return fail(opened.error());
    const QByteArray pieces = cdimage::audioSectors(2, 0, 5 * cdimage::kSectorsPerSecond);
    const qsizetype piece = pieces.size() / 5;
    QList<qint64> counted;
    for (int at = 0; at < 5; ++at) {
        if (!writeAll(*sink, pieces.mid(at * piece, piece)))
            return 1;
        sink->setPaused(true);
        QThread::msleep(100);
        counted.append(sink->playedBytes());
        QThread::msleep(200);
        sink->setPaused(false);
    }
    if (!sink->drain())
        return fail(QStringLiteral("drain failed"));
    const QList<SoundRun> runs = soundRuns(server.recording());
    if (runs.size() < 5)
        return fail(QStringLiteral("the recording holds %1 runs of sound, not 5 or more").arg(runs.size()));
    // Negative: the count is behind what was heard.
    double least = 1e9, most = -1e9;
    qint64 heard = 0;
    for (int at = 0; at < 5; ++at) {
        heard += runs[at].bytes.size();
        least = std::min(least, msOf(counted[at] - heard));
        most = std::max(most, msOf(counted[at] - heard));
    }
    std::printf("played count at a pause minus the sound recorded: %.1f to %.1f ms (5 pauses)\n", least, most);
    sink->close();

    // CPU time of the whole process while it plays.
    if (const platform::Status opened = sink->open(); !opened)
        return fail(opened.error());
    const QByteArray minute = cdimage::audioSectors(3, 0, qint64(cpuSecondsPlayed) * cdimage::kSectorsPerSecond);
    const double cpuBefore = cpuSeconds();
    QElapsedTimer playing;
    playing.start();
    if (!writeAll(*sink, minute) || !sink->drain())
        return 1;
    const double cpu = cpuSeconds() - cpuBefore, wall = double(playing.elapsed()) / 1000.0;
    std::printf("CPU while playing %d s (took %.1f s): %.0f ms, %.1f ms a minute of sound (%.2f %% of a core)\n",
                cpuSecondsPlayed, wall, cpu * 1000.0, cpu * 1000.0 * 60.0 / cpuSecondsPlayed, 100.0 * cpu / wall);
    return 0;
}

#pragma once

#include "tests/support/scopedvariable.h"

#include <QByteArray>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

// A sound server of a test's own: PulseAudio with one null sink, "test",
// 44.1 kHz 16-bit stereo, in a temporary folder of its own (socket, runtime
// folder, home), named by PULSE_SERVER for the test and its children while
// it lives; and a recorder of what the sink plays, bit for bit. Everything
// it started ends with it.
class SoundServer
{
public:
    SoundServer(); // starts the server and waits until it answers, bounded
    ~SoundServer();
    SoundServer(const SoundServer &) = delete;
    SoundServer &operator=(const SoundServer &) = delete;

    // Why there is no server (a program not installed, a server that did
    // not come up), for the test to skip with; empty when it runs.
    const QString &problem() const { return m_problem; }
    // What PULSE_SERVER holds: "unix:<folder>/native".
    const QByteArray &address() const { return m_address; }

    // Records the sink's monitor into a file, from the moment this returns;
    // false (the reason in problem()) when the recorder does not start.
    bool startRecording();
    // What was recorded, once it ends in `silentMs` of silence: all the sink
    // played until now is in it, however far the recorder lags (the monitor
    // records silence where nothing plays). Waits 10 s at most.
    QByteArray recording(int silentMs = 200);

    // Ends the server at once (SIGKILL), as a crash would; the recorder ends with it.
    void kill();

private:
    qint64 recordedSize() const;
    QByteArray readRecording() const;

    QString m_problem;
    std::unique_ptr<QTemporaryDir> m_dir;
    QByteArray m_address;
    QString m_recordingPath;
    QProcess m_server;
    QProcess m_recorder;
    std::optional<ScopedVariable> m_pulseServer;
    std::optional<ScopedVariable> m_pulseCookie;
};

// A run of sound in a recording: where it starts and its bytes.
struct SoundRun
{
    qsizetype offset = 0;
    QByteArray bytes;
};

// The runs of sound in a recording of 16-bit stereo, parted by at least
// `minSilentFrames` frames of silence (all four bytes zero), silence trimmed.
// Audio without such silence in it is one run: where it was played in one go,
// the recording holds exactly these bytes, then silence.
QList<SoundRun> soundRuns(const QByteArray &recording, qsizetype minSilentFrames = 441);

// Empty where `heard` equals `expected`; else what differs, for a test's
// message: the two sizes and the first byte that differs.
QString soundDifference(const QByteArray &heard, const QByteArray &expected);

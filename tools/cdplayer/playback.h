#pragma once

#include "tools/cdplayer/audiosink.h"

#include <QString>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

struct _CdIo;

namespace cdplayer {

// The playback thread: reads a run of sectors from the disc and writes them
// to the sink, whose blocking write paces it. The owner gives it commands
// from its own thread; the thread reports the end of a run through the
// callbacks, called on the playback thread. Each run has the owner's id,
// so that a report of a run already replaced can be told apart.
class Playback
{
public:
    struct Callbacks
    {
        std::function<void(int run)> finished;                    // all heard
        std::function<void(int run, qint64 sector)> readFailed;   // disc sector
        std::function<void(int run, const QString &message)> soundFailed;
    };
    struct Heard
    {
        int run = 0; // 0: no run playing
        qint64 sector = 0;
    };

    Playback(AudioSink &sink, Callbacks callbacks);
    ~Playback();
    Playback(const Playback &) = delete;
    Playback &operator=(const Playback &) = delete;

    // Plays disc sectors [first, end), replacing the run that plays; the
    // sink is opened first where it is not open.
    void start(int run, std::shared_ptr<_CdIo> disc, qint64 first, qint64 end);
    // Holds or goes on playing what the sink has, from the very byte. A
    // write that blocks is let finish (an interrupted one would drop the
    // rest of its sectors), so the hold comes at most one read later.
    void setPaused(bool paused);
    // Ends the run; what was not heard is dropped.
    void stop();

    // The disc sector being heard, of the run that plays.
    Heard heard() const;
    // Interrupts the sink again while a command waits for the thread. An
    // interrupt that comes just before the thread blocks in the sink finds
    // nothing to wake, so the owner repeats it until the thread has it.
    bool nudge();

    // Sectors read and written at a time: 8 sectors, about 0.1 s of sound.
    static constexpr int kChunkSectors = 8;

private:
    struct Run
    {
        int id = 0;
        std::shared_ptr<_CdIo> disc;
        qint64 first = 0;
        qint64 end = 0;
    };

    void threadMain();
    void play(std::unique_lock<std::mutex> &lock, const Run &run);
    bool waitsForThread() const; // under the lock

    AudioSink &m_sink;
    Callbacks m_callbacks;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Commands, under the mutex.
    std::optional<Run> m_nextRun;
    bool m_stopWanted = false;
    bool m_pauseWanted = false;
    bool m_quit = false;
    // What the thread is doing, under the mutex.
    bool m_paused = false;   // as set in the sink
    bool m_draining = false;
    int m_playingRun = 0;
    qint64 m_runFirst = 0;
    qint64 m_runWritten = 0; // sectors written in this run
    bool m_sinkOpen = false; // the playback thread's alone
    bool m_ended = false;    // the thread has let go of the sink, under the mutex
    std::condition_variable m_endedChanged;
    std::thread m_thread;
};

} // namespace cdplayer

#pragma once

// Learning at once that a console run may have ended, so that its launcher
// need not ask at an interval: a descriptor that turns readable then, for an
// event loop to watch (platform/dos/console.h says how a run ends).
//
// - No window: the processor is our child; its pidfd turns readable when it
//   ends.
// - In a window: a thread of the watch waits, with the system's blocking
//   calls, first for the terminal's end or the processor's first write into
//   the lock file (pidfd and inotify), then on the processor's lock itself
//   (a blocking flock on a descriptor of ours), and wakes the launcher
//   through an eventfd at each of these.
//
// The watch only says "look now": whether the run has ended, and how, is
// still ConsoleRun::hasEnded()'s to say.

#include <QString>

#include <atomic>
#include <memory>
#include <thread>

#include <sys/types.h>

namespace platform {

// The name of the watch's thread, as /proc shows it.
inline constexpr char kEndWatchThreadName[] = "console end";

class ConsoleEndWatch
{
public:
    // Null where the system gives no way to watch (pidfd_open before Linux
    // 5.3, no inotify or no thread to be had): the launcher asks at an
    // interval then.
    static std::unique_ptr<ConsoleEndWatch> forProcessor(pid_t processor);
    // `lockFd` is open on the lock file at `lockFile`, which the processor
    // locks (flock) and writes into once it runs; the watch keeps a
    // descriptor of its own on the same open file.
    static std::unique_ptr<ConsoleEndWatch> forWindow(pid_t terminal, int lockFd, const QString &lockFile);

    ~ConsoleEndWatch();
    ConsoleEndWatch(const ConsoleEndWatch &) = delete;
    ConsoleEndWatch &operator=(const ConsoleEndWatch &) = delete;

    // Readable when the run may have ended; stays readable until drained.
    int descriptor() const { return m_wake >= 0 ? m_wake : m_pidfd; }
    // Takes back what made the descriptor readable, before the run is
    // looked at; no-op for a processor's pidfd, which stays readable once
    // it has ended.
    void drain();
    // Ends the thread, at once, wherever it waits; the descriptor stays
    // open (and quiet) until the watch goes.
    void stop();

private:
    ConsoleEndWatch() = default;
    void watchWindow();
    void wake();

    int m_pidfd = -1;   // the processor's, or the terminal's
    int m_lock = -1;    // our own descriptor on the lock file's open file
    int m_changes = -1; // inotify on the lock file
    int m_stop = -1;    // eventfd: the thread is to end
    int m_wake = -1;    // eventfd: the launcher is to look (windows only)
    std::thread m_thread;
    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_finished{false};
};

} // namespace platform

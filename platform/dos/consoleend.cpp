#include "platform/dos/consoleend.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// Breaks the thread out of its blocking flock when the watch is stopped:
// a real-time signal that nothing else in the program uses, caught by a
// handler that does nothing and without SA_RESTART, so that the call
// returns with EINTR.
int interruptSignal()
{
    return SIGRTMIN + 1;
}

// Through syscall: the C library's wrapper comes without C linkage in some
// versions. Fails with ENOSYS before Linux 5.3.
int openPidfd(pid_t pid)
{
    return int(syscall(SYS_pidfd_open, pid, 0));
}

void onInterrupt(int)
{
}

// Installs the handler once; false when the signal is someone else's.
bool interruptSignalReady()
{
    static const bool ready = [] {
        struct sigaction current {};
        if (sigaction(interruptSignal(), nullptr, &current) != 0)
            return false;
        if ((current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == onInterrupt)
            return true;
        if ((current.sa_flags & SA_SIGINFO) != 0 || current.sa_handler != SIG_DFL)
            return false;
        struct sigaction ours {};
        ours.sa_handler = onInterrupt;
        sigemptyset(&ours.sa_mask);
        return sigaction(interruptSignal(), &ours, nullptr) == 0;
    }();
    return ready;
}

// The processor writes into the lock file only once it holds the lock.
bool lockFileWritten(int fd)
{
    struct stat info;
    return fstat(fd, &info) == 0 && info.st_size > 0;
}

void drainAll(int fd)
{
    char buffer[4096];
    while (read(fd, buffer, sizeof buffer) > 0) {
    }
}

void closeIfOpen(int fd)
{
    if (fd >= 0)
        close(fd);
}

} // namespace

std::unique_ptr<ConsoleEndWatch> ConsoleEndWatch::forProcessor(pid_t processor)
{
    const int pidfd = openPidfd(processor);
    if (pidfd < 0)
        return nullptr;
    std::unique_ptr<ConsoleEndWatch> watch(new ConsoleEndWatch);
    watch->m_pidfd = pidfd;
    return watch;
}

std::unique_ptr<ConsoleEndWatch> ConsoleEndWatch::forWindow(pid_t terminal, int lockFd, const QString &lockFile)
{
    if (!interruptSignalReady())
        return nullptr;
    std::unique_ptr<ConsoleEndWatch> watch(new ConsoleEndWatch);
    watch->m_pidfd = openPidfd(terminal);
    watch->m_lock = fcntl(lockFd, F_DUPFD_CLOEXEC, 0);
    watch->m_changes = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    watch->m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    watch->m_wake = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (watch->m_pidfd < 0 || watch->m_lock < 0 || watch->m_changes < 0 || watch->m_stop < 0 || watch->m_wake < 0)
        return nullptr;
    // Armed before the thread first looks at the file, so no write is missed.
    if (inotify_add_watch(watch->m_changes, QFile::encodeName(lockFile).constData(), IN_MODIFY) < 0)
        return nullptr;
    try {
        watch->m_thread = std::thread([w = watch.get()] {
            pthread_setname_np(pthread_self(), kEndWatchThreadName);
            w->watchWindow();
            w->m_finished = true;
        });
    } catch (const std::system_error &) {
        return nullptr;
    }
    return watch;
}

ConsoleEndWatch::~ConsoleEndWatch()
{
    stop();
    for (const int fd : {m_pidfd, m_lock, m_changes, m_stop, m_wake})
        closeIfOpen(fd);
}

void ConsoleEndWatch::drain()
{
    eventfd_t count;
    if (m_wake >= 0)
        (void)eventfd_read(m_wake, &count);
}

void ConsoleEndWatch::stop()
{
    if (!m_thread.joinable())
        return;
    m_stopping = true;
    (void)eventfd_write(m_stop, 1);
    // The stop descriptor ends a wait in poll; a flock only the signal ends.
    // Sent again until the thread is out, as one that comes just before the
    // thread enters flock is spent before the call.
    while (!m_finished) {
        pthread_kill(m_thread.native_handle(), interruptSignal());
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    m_thread.join();
}

void ConsoleEndWatch::wake()
{
    (void)eventfd_write(m_wake, 1);
}

void ConsoleEndWatch::watchWindow()
{
    // Only the stop signal comes to this thread; the program's own signals
    // go to its other threads.
    sigset_t onlyInterrupt;
    sigfillset(&onlyInterrupt);
    sigdelset(&onlyInterrupt, interruptSignal());
    pthread_sigmask(SIG_SETMASK, &onlyInterrupt, nullptr);

    // Until the processor has taken the lock (its first write says so),
    // the terminal's end is news too: the launcher reaps it, and learns
    // whether the window could open.
    pollfd watched[] = {{m_stop, POLLIN, 0}, {m_changes, POLLIN, 0}, {m_pidfd, POLLIN, 0}};
    while (!m_stopping && !lockFileWritten(m_lock)) {
        if (poll(watched, 3, -1) < 0) {
            if (errno == EINTR)
                continue;
            // Cannot wait here at all: the launcher looks at an interval.
            constexpr std::chrono::milliseconds kInterval(20);
            while (!m_stopping) {
                wake();
                std::this_thread::sleep_for(kInterval);
            }
            return;
        }
        if (watched[2].revents != 0) {
            wake();
            watched[2].fd = -1; // a pidfd stays readable; poll passes over a negative one
        }
        if (watched[1].revents != 0)
            drainAll(m_changes);
    }
    // The processor runs; the kernel drops its lock when it ends, however
    // it ends. A lock that cannot be waited for (other than EINTR) is the
    // launcher's to report.
    while (!m_stopping) {
        if (flock(m_lock, LOCK_EX) == 0 || errno != EINTR)
            break;
    }
    if (!m_stopping)
        wake();
}

} // namespace platform

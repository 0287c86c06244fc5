#include "platform/system/stopsignals.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>

#include <pthread.h>
#include <unistd.h>

namespace platform {

namespace {

// Lock-free, so the handler may store into it; exchange() lets a signal
// that comes while one is taken be seen next time, not lost.
std::atomic<int> g_stopSignal = 0;
static_assert(std::atomic<int>::is_always_lock_free);

// Set before the handler that reads them is installed.
std::string_view g_fileLost;
std::string_view g_nothingLost;

// The cleanups, for the handler: a fixed table, so that adding one never
// allocates, of lock-free pointers that a handler in another thread reads
// whole. Constant-initialised, so that a unit's static initialisation may
// add to it whatever the order of units.
constinit std::atomic<StopCleanup> g_cleanups[kMostStopCleanups] = {};
constinit std::atomic<int> g_cleanupCount = 0;
static_assert(std::atomic<StopCleanup>::is_always_lock_free);

void recordSignal(int signal)
{
    g_stopSignal = signal;
}

void writeStderr(std::string_view text)
{
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text.data(), text.size());
}

// Async-signal-safe calls only.
void cleanUpAndExit(int signal)
{
    // Every cleanup runs, also after one that lost something.
    bool lost = false;
    const int count = std::min(g_cleanupCount.load(), kMostStopCleanups);
    for (int i = 0; i < count; ++i) {
        if (const StopCleanup cleanup = g_cleanups[i].load())
            lost = cleanup() || lost;
    }
    writeStderr(lost ? g_fileLost : g_nothingLost);
    ::_exit(128 + signal);
}

void catchSignal(int signal, const struct sigaction &action)
{
    struct sigaction inherited {};
    if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
        return;
    ::sigaction(signal, &action, nullptr);
}

struct sigaction flagAction(CallsOnSignal calls)
{
    struct sigaction action {};
    action.sa_handler = recordSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = calls == CallsOnSignal::Resume ? SA_RESTART : 0;
    return action;
}

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

// Gives each stop signal the action, and ignores SIGXFSZ and SIGPIPE.
void catchStopSignals(const struct sigaction &action)
{
    for (const int signal : kStopSignals)
        catchSignal(signal, action);
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
}

} // namespace

void flagStopSignals(CallsOnSignal calls)
{
    catchStopSignals(flagAction(calls));
}

void flagSignals(std::initializer_list<int> which, CallsOnSignal calls)
{
    const struct sigaction action = flagAction(calls);
    for (const int signal : which)
        catchSignal(signal, action);
}

int stopSignalSeen()
{
    return g_stopSignal;
}

int takeStopSignal()
{
    return g_stopSignal.exchange(0);
}

void addStopCleanup(StopCleanup cleanup)
{
    const int slot = g_cleanupCount.fetch_add(1);
    if (slot >= kMostStopCleanups)
        std::abort(); // raise kMostStopCleanups
    g_cleanups[slot] = cleanup;
}

void endOnStopSignals(std::string_view fileLost, std::string_view nothingLost)
{
    g_fileLost = fileLost;
    g_nothingLost = nothingLost;
    struct sigaction action {};
    action.sa_handler = cleanUpAndExit;
    action.sa_mask = stopSignalSet(); // one handler at a time
    catchStopSignals(action);
}

SignalsHeld::SignalsHeld()
{
    hold(stopSignalSet());
}

SignalsHeld::SignalsHeld(std::initializer_list<int> which)
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : which)
        sigaddset(&set, signal);
    hold(set);
}

void SignalsHeld::hold(const sigset_t &set)
{
    ::pthread_sigmask(SIG_BLOCK, &set, &m_previous);
}

SignalsHeld::~SignalsHeld()
{
    ::pthread_sigmask(SIG_SETMASK, &m_previous, nullptr);
}

} // namespace platform

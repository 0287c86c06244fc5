#pragma once

#include <csignal>
#include <initializer_list>
#include <string_view>

namespace platform {

// The signals that stop a program in a console: CTRL-C, kill, the closing of
// the console window, CTRL-\ and the other signals whose default is to end
// the program (a user's kill -USR1 or -ALRM stops a rip as cleanly as kill).
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// Every entry point below leaves a signal ignored from the start (nohup, a
// background job of a script) ignored: whoever started the program asked not
// to be stopped by it. Those that catch all the stop signals also ignore
// SIGXFSZ and SIGPIPE, so that a file size limit shows as a failed write and
// a closed pipe on standard output ends nothing half-way.

// What a blocking call (read, write, waitpid) does when a flagged signal
// comes while it waits.
enum class CallsOnSignal {
    Resume,   // it goes on; the loop sees the flag at its next turn
    BreakOff, // it fails with EINTR, so that a wait for input ends
};

// From now on a stop signal only records its number, for a loop to poll
// with stopSignalSeen().
void flagStopSignals(CallsOnSignal calls);
// The same for the signals named only; no other signal is touched.
void flagSignals(std::initializer_list<int> which, CallsOnSignal calls);
// The last signal flagged; 0 when none came.
int stopSignalSeen();
// The same, and forgets it.
int takeStopSignal();

// What must be done when a stop signal ends the program (below), such as
// dropping the unfinished files being written; it tells whether the stop
// loses something. It runs in the signal handler: async-signal-safe calls
// only, no allocation, no lock.
using StopCleanup = bool (*)() noexcept;
inline constexpr int kMostStopCleanups = 4;

// Adds a cleanup, one of at most kMostStopCleanups (more is a programming
// error: the program aborts), before a stop signal can end the program: a
// unit adds its own while the program's statics are initialised, before
// main() can call endOnStopSignals. So a unit that no program links (its
// files never written) adds nothing.
void addStopCleanup(StopCleanup cleanup);

// From now on a stop signal ends the program at once, with status 128 +
// signal number: every cleanup added runs (whole files: the unfinished
// files of the process are dropped) and stderr gets fileLost when any of
// them lost something, else nothingLost. The texts must last as long as the
// program (string literals).
void endOnStopSignals(std::string_view fileLost, std::string_view nothingLost);

// Holds signals back for its life, in the calling thread: one that comes
// meanwhile acts when the object ends. A step that must not be cut in two
// (a file taking its name, a program being started) runs under it.
class SignalsHeld
{
public:
    // Holds the stop signals.
    SignalsHeld();
    explicit SignalsHeld(std::initializer_list<int> which);
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld &) = delete;
    SignalsHeld &operator=(const SignalsHeld &) = delete;

private:
    void hold(const sigset_t &set);

    sigset_t m_previous;
};

} // namespace platform

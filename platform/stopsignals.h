#pragma once

#include <csignal>
#include <initializer_list>

namespace platform {

// The signals that stop a program in a console: CTRL-C, kill, the closing of
// the console window, CTRL-\ and the other signals whose default is to end
// the program (a user's kill -USR1 or -ALRM stops a rip as cleanly as kill).
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGUSR1, SIGUSR2, SIGALRM};

// The stop signals as a set.
sigset_t stopSignalSet();

// Gives each stop signal the action, except one ignored from the start
// (nohup, a background job of a script): whoever started the program asked
// not to be stopped by it. SIGXFSZ and SIGPIPE are ignored, so that a file
// size limit shows as a failed write and a closed pipe on standard output
// ends nothing half-way.
void catchStopSignals(const struct sigaction &action);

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

#include "platform/stopsignals.h"

#include <pthread.h>

namespace platform {

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

void catchStopSignals(const struct sigaction &action)
{
    for (const int signal : kStopSignals) {
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN);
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

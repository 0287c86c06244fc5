#include "platform/stopsignals.h"

namespace platform {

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

} // namespace platform

#pragma once

#include <csignal>

namespace platform {

// The signals that stop a program in a console: CTRL-C, kill, and the
// closing of the console window.
inline constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Gives each stop signal the action, except one ignored from the start
// (nohup, a background job of a script): whoever started the program asked
// not to be stopped by it. SIGXFSZ and SIGPIPE are ignored, so that a file
// size limit shows as a failed write and a closed pipe on standard output
// ends nothing half-way.
void catchStopSignals(const struct sigaction &action);

} // namespace platform

#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QList>

#include <sys/types.h>

namespace platform {

// One program to start: no shell, no search path.
struct SpawnRequest
{
    QByteArray program;          // host path of the program file
    QList<QByteArray> argv;      // argv[0] included, passed on unchanged
    QByteArray workingDir;       // empty: the caller's
    bool newSession = false;     // a session of its own (a window apart from our terminal)
    bool nullInput = false;      // standard input from /dev/null
};

// Starts the program and returns its process id once exec has succeeded, or
// the reason it could not be started ("No such file or directory"), for the
// caller to put into its own message. The child
// starts with no blocked signals and SIGPIPE at its default; its standard
// output and error are ours. The caller reaps it (waitpid).
Result<pid_t> spawnProcess(const SpawnRequest &request);

} // namespace platform

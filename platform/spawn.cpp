#include "platform/spawn.h"

#include <QString>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

// Runs in the child between fork and exec: async-signal-safe calls only.
[[noreturn]] void execChild(const SpawnRequest &request, char *const *argv, int errorPipe)
{
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGPIPE, SIG_DFL);
    if (request.newSession)
        setsid();
    int failure = 0;
    if (!request.workingDir.isEmpty() && chdir(request.workingDir.constData()) != 0)
        failure = errno;
    if (!failure && request.nullInput) {
        const int null = open("/dev/null", O_RDONLY);
        if (null < 0 || dup2(null, STDIN_FILENO) < 0)
            failure = errno;
        else if (null != STDIN_FILENO)
            close(null);
    }
    if (!failure) {
        execv(request.program.constData(), argv);
        failure = errno;
    }
    // The pipe tells the parent why; its end closes on a successful exec.
    [[maybe_unused]] const ssize_t n = write(errorPipe, &failure, sizeof failure);
    _exit(127);
}

} // namespace

Result<pid_t> spawnProcess(const SpawnRequest &request)
{
    if (request.argv.isEmpty())
        return Result<pid_t>::failure(QString::fromLocal8Bit(strerror(EINVAL)));
    // Everything the child needs is prepared before the fork.
    std::vector<char *> argv;
    for (const QByteArray &argument : request.argv)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    int errorPipe[2];
    if (pipe2(errorPipe, O_CLOEXEC) != 0)
        return Result<pid_t>::failure(QString::fromLocal8Bit(strerror(errno)));
    const pid_t pid = fork();
    if (pid == 0)
        execChild(request, argv.data(), errorPipe[1]);
    const int forkError = errno;
    close(errorPipe[1]);
    if (pid < 0) {
        close(errorPipe[0]);
        return Result<pid_t>::failure(QString::fromLocal8Bit(strerror(forkError)));
    }

    int childError = 0;
    ssize_t n;
    do
        n = read(errorPipe[0], &childError, sizeof childError);
    while (n < 0 && errno == EINTR);
    close(errorPipe[0]);
    if (n <= 0)
        return pid; // exec succeeded

    int status;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return Result<pid_t>::failure(QString::fromLocal8Bit(strerror(childError)));
}

} // namespace platform

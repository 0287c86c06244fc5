#include "platform/system/spawn.h"

#include "platform/system/systemerror.h"

#include <QString>

#include <cerrno>
#include <csignal>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <unistd.h>

extern char **environ;

namespace platform {

namespace {

// The attributes and file actions, freed however the start ends.
class SpawnSetup
{
public:
    SpawnSetup()
    {
        m_attributesError = posix_spawnattr_init(&m_attributes);
        m_actionsError = posix_spawn_file_actions_init(&m_actions);
    }
    ~SpawnSetup()
    {
        if (m_attributesError == 0)
            posix_spawnattr_destroy(&m_attributes);
        if (m_actionsError == 0)
            posix_spawn_file_actions_destroy(&m_actions);
    }
    SpawnSetup(const SpawnSetup &) = delete;
    SpawnSetup &operator=(const SpawnSetup &) = delete;

    // 0, or the error of the first step that failed.
    int prepare(const SpawnRequest &request)
    {
        if (m_attributesError != 0)
            return m_attributesError;
        if (m_actionsError != 0)
            return m_actionsError;
        // No blocked signals, whatever our own mask; SIGPIPE at its default
        // even where we ignore it. Handlers of ours fall back to the default
        // at exec anyway.
        sigset_t none;
        sigemptyset(&none);
        sigset_t defaults;
        sigemptyset(&defaults);
        sigaddset(&defaults, SIGPIPE);
        short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
        if (request.newSession)
            flags |= POSIX_SPAWN_SETSID;
        if (const int error = posix_spawnattr_setsigmask(&m_attributes, &none))
            return error;
        if (const int error = posix_spawnattr_setsigdefault(&m_attributes, &defaults))
            return error;
        if (const int error = posix_spawnattr_setflags(&m_attributes, flags))
            return error;
        if (!request.workingDir.isEmpty()) {
            if (const int error = posix_spawn_file_actions_addchdir_np(&m_actions, request.workingDir.constData()))
                return error;
        }
        if (request.nullInput) {
            if (const int error = posix_spawn_file_actions_addopen(&m_actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0))
                return error;
        }
        return 0;
    }

    const posix_spawnattr_t *attributes() const { return &m_attributes; }
    const posix_spawn_file_actions_t *actions() const { return &m_actions; }

private:
    posix_spawnattr_t m_attributes;
    posix_spawn_file_actions_t m_actions;
    int m_attributesError = 0;
    int m_actionsError = 0;
};

} // namespace

Result<pid_t> spawnProcess(const SpawnRequest &request)
{
    if (request.argv.isEmpty() || request.program.isEmpty())
        return Result<pid_t>::failure(systemError(EINVAL));
    std::vector<char *> argv;
    for (const QByteArray &argument : request.argv)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);

    SpawnSetup setup;
    if (const int error = setup.prepare(request))
        return Result<pid_t>::failure(systemError(error));
    // glibc reports a failed chdir, open or exec as the return value and has
    // reaped the child by then, so a pid is returned only for a program that
    // is running.
    pid_t pid = -1;
    if (const int error = posix_spawn(&pid, request.program.constData(), setup.actions(), setup.attributes(),
                                      argv.data(), environ))
        return Result<pid_t>::failure(systemError(error));
    return pid;
}

} // namespace platform

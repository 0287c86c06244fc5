#include "platform/system/folderlock.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform {

FolderLock::~FolderLock()
{
    release();
}

FolderLock::FolderLock(FolderLock &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_state(std::exchange(other.m_state, State::NotLockable))
{
}

FolderLock &FolderLock::operator=(FolderLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = std::exchange(other.m_fd, -1);
        m_state = std::exchange(other.m_state, State::NotLockable);
    }
    return *this;
}

FolderLock FolderLock::tryTake(const QString &hostFolder)
{
    FolderLock lock;
    // Not handed on to the programs a job starts: the lock is the job's,
    // and ends with it.
    const int fd = ::open(QFile::encodeName(hostFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lock;
    int taken;
    do
        taken = ::flock(fd, LOCK_EX | LOCK_NB);
    while (taken != 0 && errno == EINTR);
    if (taken == 0) {
        lock.m_fd = fd;
        lock.m_state = State::Held;
        return lock;
    }
    if (errno == EWOULDBLOCK)
        lock.m_state = State::HeldElsewhere;
    ::close(fd);
    return lock;
}

void FolderLock::release()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    m_state = State::NotLockable;
}

} // namespace platform

#include "platform/system/writebehind.h"

#include "platform/system/stopsignals.h"

#include <cerrno>

#include <unistd.h>

namespace platform {

WriteBehind::WriteBehind(int fd)
    : m_fd(fd)
{
    // The thread starts with the stop signals held, for its whole life: a
    // stop is handled by the thread that names the file; every helper
    // thread holds them.
    const SignalsHeld held;
    m_thread = std::thread(&WriteBehind::run, this);
}

WriteBehind::~WriteBehind()
{
    finish();
}

void WriteBehind::written()
{
    {
        const std::lock_guard lock(m_lock);
        m_pending = true;
    }
    m_wake.notify_one();
}

int WriteBehind::error() const
{
    const std::lock_guard lock(m_lock);
    return m_error;
}

int WriteBehind::finish()
{
    {
        const std::lock_guard lock(m_lock);
        m_finishing = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    return error();
}

void WriteBehind::run()
{
    std::unique_lock lock(m_lock);
    for (;;) {
        m_wake.wait(lock, [this] { return m_pending || m_finishing; });
        // What is left at the end is the writer's own sync.
        if (m_finishing)
            return;
        m_pending = false;
        lock.unlock();
        int synced;
        do
            synced = ::fdatasync(m_fd);
        while (synced != 0 && errno == EINTR);
        const int error = synced == 0 || errno == EINVAL ? 0 : errno; // EINVAL: a file that cannot be synced
        lock.lock();
        if (m_error == 0)
            m_error = error;
    }
}

} // namespace platform

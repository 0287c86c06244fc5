#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>

namespace cdplayer {

// Runs one piece of work at a time on a thread of its own, so that opening
// a drive (which takes seconds on a real device) never blocks the window,
// and hands its result to the owner on the owner's thread. A member of
// the owner. Its destructor does not wait for work still running (a device
// that never answers would keep the player from ending): that work ends on
// its own and hands its result to nobody.
class BackgroundJob
{
public:
    explicit BackgroundJob(QObject *owner) : m_owner(owner) {}
    ~BackgroundJob()
    {
        {
            const std::lock_guard lock(m_link->mutex);
            m_link->owner = nullptr;
        }
        if (m_thread.joinable())
            m_thread.detach();
    }
    BackgroundJob(const BackgroundJob &) = delete;
    BackgroundJob &operator=(const BackgroundJob &) = delete;

    // True from start() until its result has been handed over.
    bool busy() const { return m_busy; }

    // Starts work() off the owner's thread and calls done(result) on it
    // afterwards. Refused (false) while a job is busy.
    template <typename Result>
    bool start(std::function<Result()> work, std::function<void(Result &)> done)
    {
        if (m_busy)
            return false;
        if (m_thread.joinable())
            m_thread.join(); // it has handed its result over and is ending
        m_busy = true;
        m_thread = std::thread([this, link = m_link, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            // Posted while the owner is known to live; the owner's end
            // drops an event posted to it and not yet delivered.
            const std::lock_guard lock(link->mutex);
            if (!link->owner)
                return;
            QMetaObject::invokeMethod(
                link->owner,
                [this, result, done] {
                    m_busy = false;
                    done(*result);
                },
                Qt::QueuedConnection);
        });
        return true;
    }

private:
    // What the thread may still reach once the job has gone.
    struct Link
    {
        explicit Link(QObject *owner) : owner(owner) {}
        std::mutex mutex;
        QObject *owner;
    };

    QObject *m_owner;
    std::shared_ptr<Link> m_link = std::make_shared<Link>(m_owner);
    std::thread m_thread;
    bool m_busy = false;
};

} // namespace cdplayer

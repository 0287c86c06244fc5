#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>
#include <memory>
#include <thread>

namespace cdplayer {

// Runs one piece of work at a time on a thread of its own, so that opening
// a drive (which takes seconds on a real device) never blocks the window,
// and hands its result to the owner on the owner's thread. A member of
// the owner: its destructor waits for the work, after which the result's
// delivery dies with the owner's pending events.
class BackgroundJob
{
public:
    explicit BackgroundJob(QObject *owner) : m_owner(owner) {}
    ~BackgroundJob()
    {
        if (m_thread.joinable())
            m_thread.join();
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
        m_thread = std::thread([this, work = std::move(work), done = std::move(done)] {
            auto result = std::make_shared<Result>(work());
            QMetaObject::invokeMethod(
                m_owner,
                [this, result, done] {
                    m_busy = false;
                    done(*result);
                },
                Qt::QueuedConnection);
        });
        return true;
    }

private:
    QObject *m_owner;
    std::thread m_thread;
    bool m_busy = false;
};

} // namespace cdplayer

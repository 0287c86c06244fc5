#include "platform/disc/boundedlook.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform {

namespace {

// A look that ends within this is waited for without an event loop, so a
// quick drive changes nothing of what the window does around it.
constexpr std::chrono::milliseconds kQuickLook{50};

// What the waiting side and the threads share; the threads may outlive the wait.
struct Waiting
{
    std::mutex mutex;
    std::condition_variable changed;
    QList<bool> ended;
    qsizetype running = 0;
    QEventLoop *loop = nullptr; // while the waiting side is in it
};

} // namespace

QList<bool> runAllWithin(QList<std::function<void()>> works, std::chrono::milliseconds bound)
{
    auto waiting = std::make_shared<Waiting>();
    waiting->ended.resize(works.size(), false);
    // Counted before any thread starts, so that none sees the count reach
    // zero while others are still to come.
    for (qsizetype i = 0; i < works.size(); ++i) {
        waiting->ended[i] = !works[i];
        waiting->running += works[i] ? 1 : 0;
    }
    for (qsizetype i = 0; i < works.size(); ++i) {
        if (!works[i])
            continue;
        std::thread([waiting, work = std::move(works[i]), i] {
            work();
            const std::lock_guard lock(waiting->mutex);
            waiting->ended[i] = true;
            if (--waiting->running == 0) {
                waiting->changed.notify_all();
                if (waiting->loop)
                    QMetaObject::invokeMethod(waiting->loop, &QEventLoop::quit, Qt::QueuedConnection);
            }
        }).detach();
    }

    const auto deadline = std::chrono::steady_clock::now() + bound;
    std::unique_lock lock(waiting->mutex);
    const auto allEnded = [&] { return waiting->running == 0; };
    if (!QCoreApplication::instance()) {
        waiting->changed.wait_until(lock, deadline, allEnded);
        return waiting->ended;
    }
    if (!waiting->changed.wait_for(lock, std::min(kQuickLook, bound), allEnded)) {
        QEventLoop loop;
        waiting->loop = &loop;
        lock.unlock();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        QTimer::singleShot(std::max(left, std::chrono::milliseconds(0)), Qt::PreciseTimer, &loop, &QEventLoop::quit);
        // Events posted before the wait are delivered first: a look started
        // from a posted call (a queued slot) would otherwise leave them
        // until the wait is over, and a repaint asked for then would be
        // folded into them and never come.
        QCoreApplication::sendPostedEvents();
        // A quit posted by a thread that ended meanwhile may have gone with
        // them, before the loop ran: asked again here. One posted from now
        // on waits for the loop.
        lock.lock();
        if (!allEnded()) {
            lock.unlock();
            loop.exec(QEventLoop::ExcludeUserInputEvents);
            lock.lock();
        }
        waiting->loop = nullptr;
    }
    return waiting->ended;
}

} // namespace platform

#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QPromise>
#include <QThreadPool>

#include <functional>
#include <memory>

// One read at a time off the window's thread, for a list that fills later:
// the work runs on a thread of the application's pool and its answer is
// handed to the list on the window's thread, so that a folder of any size
// freezes no window. A new read drops the answer of the one before.
template <typename T>
class BackgroundRead
{
public:
    BackgroundRead() = default;
    BackgroundRead(const BackgroundRead &) = delete;
    BackgroundRead &operator=(const BackgroundRead &) = delete;
    ~BackgroundRead() { drop(); }

    // Runs work; done gets its answer on owner's thread, unless another
    // start or a finish came first or the owner is gone by then.
    void start(QObject *owner, std::function<T()> work, std::function<void(T)> done)
    {
        drop();
        auto promise = std::make_shared<QPromise<T>>();
        promise->start();
        m_watcher = std::make_unique<QFutureWatcher<T>>();
        m_done = std::move(done);
        QObject::connect(m_watcher.get(), &QFutureWatcherBase::finished, owner, [this] { deliver(); });
        m_watcher->setFuture(promise->future());
        QThreadPool::globalInstance()->start([promise, work = std::move(work)] {
            promise->addResult(work());
            promise->finish();
        });
    }

    bool running() const { return m_watcher != nullptr; }

    // Drops the read under way: its answer is handed to no one.
    void drop()
    {
        if (!m_watcher)
            return;
        m_watcher->disconnect();
        // Possibly inside its own signal: deleted once that has returned.
        m_watcher.release()->deleteLater();
        m_done = {};
    }

    // Waits for the read under way, if any, and hands its answer over now.
    void finish()
    {
        if (!m_watcher)
            return;
        m_watcher->waitForFinished();
        deliver();
    }

private:
    void deliver()
    {
        // Taken first: done may start the next read.
        const T answer = m_watcher->result();
        const std::function<void(T)> done = std::move(m_done);
        drop();
        done(answer);
    }

    std::unique_ptr<QFutureWatcher<T>> m_watcher;
    std::function<void(T)> m_done;
};

#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <thread>

// Bounds a test of an open that must not wait on a named pipe: should the
// open wait for a writer after all, a writer comes after the bound and lets
// it go, so that the test fails instead of hanging. A path that is no pipe
// (yet) is passed over.
class PipeRelease
{
public:
    explicit PipeRelease(const QString &pipe, std::chrono::milliseconds bound = std::chrono::seconds(2))
        : PipeRelease(QStringList{pipe}, bound)
    {
    }
    explicit PipeRelease(const QStringList &pipes, std::chrono::milliseconds bound = std::chrono::seconds(2));
    ~PipeRelease();
    PipeRelease(const PipeRelease &) = delete;
    PipeRelease &operator=(const PipeRelease &) = delete;

    // Called once the open under test has returned: true when it had waited
    // until released.
    bool waited();

private:
    std::atomic<bool> m_done = false;
    std::atomic<bool> m_released = false;
    std::thread m_thread;
};

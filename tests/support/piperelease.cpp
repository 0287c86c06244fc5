#include "tests/support/piperelease.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

PipeRelease::PipeRelease(const QStringList &pipes, std::chrono::milliseconds bound)
{
    QList<QByteArray> names;
    for (const QString &pipe : pipes)
        names.append(QFile::encodeName(pipe));
    m_thread = std::thread([this, names, bound] {
        const auto until = std::chrono::steady_clock::now() + bound;
        while (!m_done && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // Once the bound has passed, a writer that opens without waiting
        // succeeds only while a reader waits: then it is one that waited.
        while (!m_done) {
            for (const QByteArray &name : names) {
                struct stat entry {};
                if (::stat(name.constData(), &entry) != 0 || !S_ISFIFO(entry.st_mode))
                    continue;
                const int fd = ::open(name.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                if (fd >= 0) {
                    m_released = true;
                    ::close(fd);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
}

PipeRelease::~PipeRelease()
{
    waited();
}

bool PipeRelease::waited()
{
    m_done = true;
    if (m_thread.joinable())
        m_thread.join();
    return m_released;
}

#include "outputfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cdda {

namespace {

constexpr qsizetype kFlushBytes = 256 * 1024;

// The temporary file of the open OutputFile, for the signal handler, which
// may use nothing but async-signal-safe calls.
char g_pendingTemp[4096] = {};

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

void writeStderr(const char *text, std::size_t size)
{
    [[maybe_unused]] const ssize_t ignored = ::write(STDERR_FILENO, text, size);
}

void removePendingTempAndExit(int signal)
{
    static const char removed[] = "\ncdda: stopped; no file written\n";
    static const char stopped[] = "\ncdda: stopped\n";
    if (g_pendingTemp[0] != '\0') {
        ::unlink(g_pendingTemp);
        writeStderr(removed, sizeof removed - 1);
    } else {
        writeStderr(stopped, sizeof stopped - 1); // nothing begun, or the file already complete
    }
    ::_exit(128 + signal);
}

sigset_t stopSignalSet()
{
    sigset_t set;
    sigemptyset(&set);
    for (int signal : kStopSignals)
        sigaddset(&set, signal);
    return set;
}

// Holds the stop signals back for its life: while a file comes into being or
// takes its name, the handler's record of the pending file is brought up to
// date before any signal can act on it.
class StopSignalsHeld
{
public:
    StopSignalsHeld()
    {
        const sigset_t stopping = stopSignalSet();
        ::sigprocmask(SIG_BLOCK, &stopping, &m_previous);
    }
    ~StopSignalsHeld() { ::sigprocmask(SIG_SETMASK, &m_previous, nullptr); }
    StopSignalsHeld(const StopSignalsHeld &) = delete;
    StopSignalsHeld &operator=(const StopSignalsHeld &) = delete;

private:
    sigset_t m_previous;
};

void setPendingTemp(const QByteArray &path)
{
    if (path.size() >= qsizetype(sizeof g_pendingTemp)) {
        g_pendingTemp[0] = '\0';
        return;
    }
    std::memcpy(g_pendingTemp, path.constData(), std::size_t(path.size()) + 1);
}

platform::Status failure(const QString &message)
{
    return platform::Status::failure(QStringLiteral("cdda: ") + message);
}

QString errorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

OutputFile::OutputFile(const QString &hostPath, const QString &shownName, bool replace)
    : m_hostPath(QDir::cleanPath(hostPath)), m_shownName(shownName), m_replace(replace)
{
}

OutputFile::~OutputFile()
{
    discard();
}

void OutputFile::installSignalCleanup()
{
    struct sigaction action {};
    action.sa_handler = removePendingTempAndExit;
    action.sa_mask = stopSignalSet(); // one handler at a time
    for (int signal : kStopSignals) {
        // A signal ignored from the start stays ignored (nohup, a background
        // job of a script): whoever started us asked not to be stopped by it.
        struct sigaction inherited {};
        if (::sigaction(signal, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        ::sigaction(signal, &action, nullptr);
    }
    ::signal(SIGXFSZ, SIG_IGN);
    ::signal(SIGPIPE, SIG_IGN); // a closed pipe on stdout ends nothing half-way
}

QString OutputFile::shownFolder() const
{
    const qsizetype cut = std::max(m_shownName.lastIndexOf(u'\\'), m_shownName.lastIndexOf(u'/'));
    if (cut > 0)
        return m_shownName.left(m_shownName.at(cut - 1) == u':' ? cut + 1 : cut);
    return QFileInfo(m_hostPath).absolutePath();
}

platform::Status OutputFile::open()
{
    const QFileInfo target(m_hostPath);
    const QFileInfo folder(target.absolutePath());
    if (target.isDir())
        return failure(QStringLiteral("%1 is a folder, not a file").arg(m_shownName));
    if (!folder.exists())
        return failure(QStringLiteral("the folder %1 does not exist (for %2)").arg(shownFolder(), m_shownName));
    if (!folder.isDir())
        return failure(QStringLiteral("%1 is not a folder (for %2)").arg(shownFolder(), m_shownName));
    if (target.exists() || target.isSymLink()) {
        if (!m_replace)
            return failure(QStringLiteral("%1 already exists; add /O to replace it").arg(m_shownName));
        // Renaming over a device or a pipe would replace it in its folder.
        if (!target.isFile() && !target.isSymLink())
            return failure(QStringLiteral("%1 is not an ordinary file; cdda replaces only files").arg(m_shownName));
    }

    QByteArray pattern = QFile::encodeName(folder.absoluteFilePath() + QStringLiteral("/.")
                                           + target.fileName() + QStringLiteral(".cdda-XXXXXX"));
    int fd = -1;
    int error = 0;
    {
        const StopSignalsHeld held; // no signal between creating the file and telling the handler its name
        fd = ::mkstemp(pattern.data());
        error = errno;
        if (fd >= 0)
            setPendingTemp(pattern);
    }
    if (fd < 0)
        return failure(QStringLiteral("cannot write in the folder %1: %2").arg(shownFolder(), errorText(error)));
    m_fd = fd;
    m_tempPath = QFile::decodeName(pattern);

    // mkstemp makes the file private; give it the mode of any new file.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
    return platform::success();
}

platform::Status OutputFile::writeError(int error)
{
    const QString reason = errorText(error);
    discard();
    return failure(QStringLiteral("cannot write %1: %2").arg(m_shownName, reason));
}

platform::Status OutputFile::flush()
{
    const char *data = m_buffer.constData();
    qsizetype left = m_buffer.size();
    while (left > 0) {
        const ssize_t n = ::write(m_fd, data, std::size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return writeError(errno);
        }
        data += n;
        left -= n;
    }
    m_buffer.clear();
    return platform::success();
}

platform::Status OutputFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0)
        return failure(QStringLiteral("cannot write %1: the file is not open").arg(m_shownName));
    m_buffer.append(data, size);
    if (m_buffer.size() >= kFlushBytes)
        return flush();
    return platform::success();
}

platform::Status OutputFile::commit()
{
    if (m_fd < 0)
        return failure(QStringLiteral("cannot write %1: the file is not open").arg(m_shownName));
    if (platform::Status flushed = flush(); !flushed)
        return flushed;
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        return writeError(errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return writeError(errno);

    const QByteArray from = QFile::encodeName(m_tempPath);
    const QByteArray to = QFile::encodeName(m_hostPath);
    // A stop signal waits until the handler knows whether the file is whole.
    const StopSignalsHeld held;
    int renamed = -1;
    if (m_replace) {
        renamed = ::rename(from.constData(), to.constData());
    } else {
        // Not over a file that appeared during the rip.
        renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            renamed = ::link(from.constData(), to.constData());
            if (renamed == 0)
                ::unlink(from.constData());
        }
    }
    if (renamed != 0) {
        const int error = errno;
        discard();
        if (error == EEXIST)
            return failure(QStringLiteral("%1 already exists; add /O to replace it").arg(m_shownName));
        return failure(QStringLiteral("cannot write %1: %2").arg(m_shownName, errorText(error)));
    }
    m_tempPath.clear();
    g_pendingTemp[0] = '\0';
    return platform::success();
}

void OutputFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    g_pendingTemp[0] = '\0';
    m_buffer.clear();
}

} // namespace cdda

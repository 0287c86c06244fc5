#include "tools/cdda/outputfile.h"

#include "platform/stopsignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <unistd.h>

namespace cdda {

namespace {

// The temporary file of the open OutputFile, for the signal handler, which
// may use nothing but async-signal-safe calls.
char g_pendingTemp[4096] = {};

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
    for (int signal : platform::kStopSignals)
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

} // namespace

OutputFile::OutputFile(const QString &hostPath, const QString &shownName, bool replace)
    : m_hostPath(QDir::cleanPath(hostPath)), m_shownName(shownName), m_replace(replace), m_file(m_hostPath)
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
    platform::catchStopSignals(action);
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

    const StopSignalsHeld held; // no signal between creating the file and telling the handler its name
    const platform::Status created = m_file.open(platform::WholeFile::Permissions::OfNewFile);
    setPendingTemp(QFile::encodeName(m_file.temporaryPath()));
    if (!created)
        return failure(QStringLiteral("cannot write in the folder %1: %2").arg(shownFolder(), created.error()));
    return platform::success();
}

platform::Status OutputFile::writeFailure(const platform::Status &failed)
{
    discard();
    return failure(QStringLiteral("cannot write %1: %2").arg(m_shownName, failed.error()));
}

platform::Status OutputFile::write(const char *data, qsizetype size)
{
    if (m_file.temporaryPath().isEmpty())
        return failure(QStringLiteral("cannot write %1: the file is not open").arg(m_shownName));
    if (platform::Status written = m_file.write(data, size); !written)
        return writeFailure(written);
    return platform::success();
}

platform::Status OutputFile::commit()
{
    if (m_file.temporaryPath().isEmpty())
        return failure(QStringLiteral("cannot write %1: the file is not open").arg(m_shownName));
    if (platform::Status synced = m_file.sync(); !synced)
        return writeFailure(synced);

    // A stop signal waits until the handler knows whether the file is whole.
    const StopSignalsHeld held;
    const platform::Status committed =
        m_file.commit(m_replace ? platform::WholeFile::Replace::Target : platform::WholeFile::Replace::Never);
    g_pendingTemp[0] = '\0';
    if (!committed) {
        // Not over a file that appeared during the rip.
        if (m_file.error() == EEXIST)
            return failure(QStringLiteral("%1 already exists; add /O to replace it").arg(m_shownName));
        return failure(QStringLiteral("cannot write %1: %2").arg(m_shownName, committed.error()));
    }
    return platform::success();
}

void OutputFile::discard()
{
    m_file.discard();
    g_pendingTemp[0] = '\0';
}

} // namespace cdda

#include "platform/wholefile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype kFlushBytes = 256 * 1024;

mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Writes all of it, or fails with errno set (a write that takes nothing is a
// full disk).
bool writeAll(int fd, const char *data, qsizetype size, qint64 offset = -1)
{
    while (size > 0) {
        const ssize_t n = offset < 0 ? ::write(fd, data, std::size_t(size))
                                     : ::pwrite(fd, data, std::size_t(size), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
        if (offset >= 0)
            offset += n;
    }
    return true;
}

} // namespace

WholeFile::WholeFile(const QString &targetPath)
    : m_targetPath(targetPath)
{
}

WholeFile::~WholeFile()
{
    discard();
}

Status WholeFile::fail(int error)
{
    m_error = error;
    discard();
    return Status::failure(QString::fromLocal8Bit(std::strerror(error)));
}

Status WholeFile::open(Permissions permissions)
{
    discard();
    const QFileInfo target(m_targetPath);
    QByteArray pattern = QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                                           + QStringLiteral(".XXXXXX"));
    m_fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (m_fd < 0)
        return fail(errno);
    m_tempPath = QFile::decodeName(pattern);

    // mkostemp makes the file private.
    struct stat replaced {};
    const bool keep = permissions == Permissions::KeptFromTarget
                      && ::stat(QFile::encodeName(m_targetPath).constData(), &replaced) == 0;
    ::fchmod(m_fd, keep ? replaced.st_mode & 07777 : newFileMode());
    m_synced = false;
    return success();
}

Status WholeFile::flush()
{
    if (!m_buffer.isEmpty() && !writeAll(m_fd, m_buffer.constData(), m_buffer.size()))
        return fail(errno);
    m_buffer.clear();
    return success();
}

Status WholeFile::write(const char *data, qsizetype size)
{
    if (m_fd < 0)
        return fail(EBADF);
    m_synced = false;
    m_buffer.append(data, size);
    return m_buffer.size() >= kFlushBytes ? flush() : success();
}

Status WholeFile::writeAt(qint64 offset, const QByteArray &data)
{
    if (m_fd < 0)
        return fail(EBADF);
    if (Status flushed = flush(); !flushed)
        return flushed;
    m_synced = false;
    if (!writeAll(m_fd, data.constData(), data.size(), offset))
        return fail(errno);
    return success();
}

Status WholeFile::sync()
{
    if (m_fd < 0)
        return fail(EBADF);
    if (Status flushed = flush(); !flushed)
        return flushed;
    // A write error that shows only at write-back (a full disk on some file
    // systems) is reported here, before the file takes its name.
    if (::fdatasync(m_fd) != 0 && errno != EINVAL)
        return fail(errno);
    m_synced = true;
    return success();
}

Status WholeFile::commit(Replace replace)
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!m_synced) {
        if (Status synced = sync(); !synced)
            return synced;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        return fail(errno);

    const QByteArray from = QFile::encodeName(m_tempPath);
    const QByteArray to = QFile::encodeName(m_targetPath);
    int renamed = -1;
    if (replace == Replace::Target) {
        renamed = ::rename(from.constData(), to.constData());
    } else {
        renamed = ::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE);
        if (renamed != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // A file system without it: a hard link fails on an existing
            // name in the same way.
            renamed = ::link(from.constData(), to.constData());
            if (renamed == 0)
                ::unlink(from.constData());
        }
    }
    if (renamed != 0)
        return fail(errno);
    m_tempPath.clear();
    return success();
}

void WholeFile::discard()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_tempPath.isEmpty()) {
        ::unlink(QFile::encodeName(m_tempPath).constData());
        m_tempPath.clear();
    }
    m_buffer.clear();
    m_synced = false;
}

QString fileBehindLink(const QString &path)
{
    const QFileInfo info(path);
    return info.isSymLink() && info.exists() ? info.canonicalFilePath() : path;
}

} // namespace platform

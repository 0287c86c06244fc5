#include "platform/system/ordinaryfile.h"

#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"

#include <QFile>

#include <cerrno>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace platform {

namespace {

// What an entry that is there but is no ordinary file is, in words: "a
// folder", "a named pipe", "a device", "a socket", "a special file".
QString kindOfFile(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("a device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

} // namespace

OrdinaryFile::~OrdinaryFile()
{
    close();
}

OrdinaryFile::OrdinaryFile(OrdinaryFile &&other) noexcept
    : m_fd(std::exchange(other.m_fd, -1))
    , m_status(other.m_status)
    , m_fault(other.m_fault)
    , m_reason(std::move(other.m_reason))
{
}

OrdinaryFile &OrdinaryFile::operator=(OrdinaryFile &&other) noexcept
{
    if (this != &other) {
        close();
        m_fd = std::exchange(other.m_fd, -1);
        m_status = other.m_status;
        m_fault = other.m_fault;
        m_reason = std::move(other.m_reason);
    }
    return *this;
}

void OrdinaryFile::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

int OrdinaryFile::releaseDescriptor()
{
    return std::exchange(m_fd, -1);
}

bool OrdinaryFile::handTo(QFile &file, QIODevice::OpenMode extra)
{
    if (!isOpen() || !file.open(m_fd, QIODevice::ReadOnly | extra, QFileDevice::AutoCloseHandle))
        return false;
    m_fd = -1;
    return true;
}

OrdinaryFile openOrdinaryFile(const QString &path)
{
    OrdinaryFile file;
    // O_NONBLOCK changes nothing for the reads of an ordinary file; it only
    // keeps the open itself from waiting on a pipe or a device.
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        struct stat entry {};
        if (error == ENOENT && ::lstat(name.constData(), &entry) == 0 && S_ISLNK(entry.st_mode)) {
            file.m_fault = OrdinaryFile::Fault::DanglingLink;
            file.m_reason = QStringLiteral("it is a link to %1, which does not exist")
                                .arg(visibleText(QFile::symLinkTarget(path)));
        } else {
            file.m_fault = error == ENOENT ? OrdinaryFile::Fault::Missing : OrdinaryFile::Fault::CannotOpen;
            file.m_reason = systemError(error);
        }
        return file;
    }
    file.m_fd = fd;
    if (::fstat(fd, &file.m_status) != 0) {
        file.m_reason = systemError(errno);
        file.close();
        return file;
    }
    if (!S_ISREG(file.m_status.st_mode)) {
        file.m_fault = OrdinaryFile::Fault::NotOrdinary;
        file.m_reason = QStringLiteral("it is %1, not an ordinary file").arg(kindOfFile(file.m_status.st_mode));
        file.close();
        return file;
    }
    file.m_fault = OrdinaryFile::Fault::None;
    return file;
}

} // namespace platform

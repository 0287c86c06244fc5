#include "platform/privatefolder.h"

#include "platform/systemerror.h"
#include "platform/visibletext.h"

#include <QFile>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr uid_t kRoot = 0;

bool isOthers(uid_t owner, uid_t user)
{
    return owner != user && owner != kRoot;
}

QString permissions(mode_t mode)
{
    return QStringLiteral("%1").arg(mode & 07777, 4, 8, QChar(u'0'));
}

} // namespace

bool othersCanWriteIn(uid_t owner, mode_t mode, uid_t user)
{
    return (mode & (S_IWGRP | S_IWOTH)) != 0 || isOthers(owner, user);
}

QString whyFolderNotPrivate(const QList<FolderStatus> &chain, uid_t user)
{
    if (chain.isEmpty())
        return {};
    const FolderStatus &folder = chain.last();
    if (folder.mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others can write in it (permissions %1)").arg(permissions(folder.mode));
    if (isOthers(folder.owner, user))
        return QStringLiteral("it belongs to another user (user id %1)").arg(folder.owner);
    // The nearest folder above that lets others in says most.
    for (qsizetype i = chain.size() - 2; i >= 0; --i) {
        const FolderStatus &above = chain.at(i);
        const QString shown = visibleText(above.path);
        if ((above.mode & (S_IWGRP | S_IWOTH)) && !(above.mode & S_ISVTX))
            return QStringLiteral("%1, a folder on its way, lets others rename its entries (permissions %2)")
                .arg(shown, permissions(above.mode));
        if (isOthers(above.owner, user))
            return QStringLiteral("%1, a folder on its way, lets others rename its entries (it belongs to user id %2)")
                .arg(shown)
                .arg(above.owner);
    }
    return {};
}

Result<OpenedFolder> openRealFolder(const QString &hostFolder)
{
    using Failure = Result<OpenedFolder>;
    char real[PATH_MAX];
    if (::realpath(QFile::encodeName(hostFolder).constData(), real) == nullptr)
        return Failure::failure(systemError(errno));

    const QList<QByteArray> names = QByteArray(real).split('/');
    OpenedFolder opened;
    QByteArray path;
    opened.fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (opened.fd < 0)
        return Failure::failure(systemError(errno));
    for (qsizetype i = 0;; ++i) {
        struct stat st {};
        if (::fstat(opened.fd, &st) != 0) {
            const int error = errno;
            ::close(opened.fd);
            return Failure::failure(systemError(error));
        }
        opened.chain.append({path.isEmpty() ? QStringLiteral("/") : QFile::decodeName(path), st.st_uid, st.st_mode});
        while (i < names.size() && names.at(i).isEmpty())
            ++i;
        if (i == names.size())
            return opened;
        path += '/' + names.at(i);
        const int next = ::openat(opened.fd, names.at(i).constData(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        ::close(opened.fd);
        if (next < 0)
            return Failure::failure(systemError(error));
        opened.fd = next;
    }
}

QString whyNotPrivate(const QString &hostFolder)
{
    const Result<OpenedFolder> opened = openRealFolder(hostFolder);
    if (!opened)
        return QStringLiteral("its path cannot be followed: %1").arg(opened.error());
    ::close(opened->fd);
    return whyFolderNotPrivate(opened->chain, ::geteuid());
}

} // namespace platform

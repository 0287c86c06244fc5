#include "platform/system/privatefolder.h"

#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"

#include <QDir>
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

namespace {

// The nearest of the folders chain[0..last] that lets others rename the
// entry below it, in words; empty when none does.
QString whyFoldersAboveNotPrivate(const QList<FolderStatus> &chain, qsizetype last, uid_t user)
{
    for (qsizetype i = last; i >= 0; --i) {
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

QByteArray parentOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash > 0 ? path.left(slash) : QByteArray("/");
}

// The status of each folder of a real path, from the root down.
Result<QList<FolderStatus>> statusChain(const QByteArray &realPath)
{
    QList<FolderStatus> chain;
    const auto add = [&chain](const QByteArray &path) {
        struct stat st {};
        if (::stat(path.constData(), &st) != 0)
            return false;
        chain.append({QFile::decodeName(path), st.st_uid, st.st_mode});
        return true;
    };
    if (!add("/"))
        return Result<QList<FolderStatus>>::failure(systemError(errno));
    QByteArray path;
    for (const QByteArray &name : realPath.split('/')) {
        if (name.isEmpty())
            continue;
        path += '/' + name;
        if (!add(path))
            return Result<QList<FolderStatus>>::failure(systemError(errno));
    }
    return chain;
}

// Resolves the path as the system does, one name at a time, noting each
// link met and the real folder that holds it. Gives the real path.
Result<QByteArray> resolve(const QString &hostFolder, QList<LinkOnTheWay> &links)
{
    using Failure = Result<QByteArray>;
    QByteArray given = QFile::encodeName(hostFolder);
    if (!given.startsWith('/'))
        given = QFile::encodeName(QDir::currentPath()) + '/' + given; // the current folder is real
    QList<QByteArray> pending = given.split('/');
    QByteArray resolved; // empty: the root
    int hops = 0;
    while (!pending.isEmpty()) {
        const QByteArray name = pending.takeFirst();
        if (name.isEmpty() || name == ".")
            continue;
        if (name == "..") {
            resolved = resolved.isEmpty() ? QByteArray() : parentOf(resolved);
            if (resolved == "/")
                resolved.clear();
            continue;
        }
        const QByteArray candidate = resolved + '/' + name;
        struct stat entry {};
        if (::lstat(candidate.constData(), &entry) != 0)
            return Failure::failure(systemError(errno));
        if (!S_ISLNK(entry.st_mode)) {
            if (!S_ISDIR(entry.st_mode))
                return Failure::failure(systemError(ENOTDIR));
            resolved = candidate;
            continue;
        }
        if (++hops > kMaxLinkHops)
            return Failure::failure(systemError(ELOOP));
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(candidate.constData(), target.data(), std::size_t(target.size()));
        if (length < 0)
            return Failure::failure(systemError(errno));
        target.truncate(length);
        const Result<QList<FolderStatus>> folders = statusChain(resolved.isEmpty() ? QByteArray("/") : resolved);
        if (!folders)
            return Failure::failure(folders.error());
        links.append({QFile::decodeName(candidate), entry.st_uid, folders.value()});
        if (target.startsWith('/'))
            resolved.clear();
        pending = target.split('/') + pending;
    }
    return resolved.isEmpty() ? QByteArray("/") : resolved;
}

} // namespace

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
    return whyFoldersAboveNotPrivate(chain, chain.size() - 2, user);
}

QString whyLinkNotPrivate(const LinkOnTheWay &link, uid_t user)
{
    if (link.folders.isEmpty())
        return {};
    const FolderStatus &holder = link.folders.last();
    const QString shownHolder = visibleText(holder.path);
    QString why;
    const bool shared = (holder.mode & (S_IWGRP | S_IWOTH)) != 0;
    if (shared && (!(holder.mode & S_ISVTX) || isOthers(link.owner, user)))
        why = QStringLiteral("others can write in %1 (permissions %2)").arg(shownHolder, permissions(holder.mode));
    else if (isOthers(holder.owner, user))
        why = QStringLiteral("%1 belongs to another user (user id %2)").arg(shownHolder).arg(holder.owner);
    else
        why = whyFoldersAboveNotPrivate(link.folders, link.folders.size() - 2, user);
    if (why.isEmpty())
        return {};
    return QStringLiteral("%1, a link on its way, can be replaced by others: %2").arg(visibleText(link.path), why);
}

Result<OpenedFolder> openRealFolder(const QString &hostFolder)
{
    using Failure = Result<OpenedFolder>;
    OpenedFolder opened;
    const Result<QByteArray> real = resolve(hostFolder, opened.links);
    if (!real)
        return Failure::failure(real.error());

    const QList<QByteArray> names = real.value().split('/');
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

QString whyNotPrivate(const OpenedFolder &folder, uid_t user)
{
    for (const LinkOnTheWay &link : folder.links) {
        if (const QString why = whyLinkNotPrivate(link, user); !why.isEmpty())
            return why;
    }
    return whyFolderNotPrivate(folder.chain, user);
}

QString whyNotPrivate(const QString &hostFolder)
{
    const Result<OpenedFolder> opened = openRealFolder(hostFolder);
    if (!opened)
        return QStringLiteral("its path cannot be followed: %1").arg(opened.error());
    ::close(opened->fd);
    return whyNotPrivate(opened.value(), ::geteuid());
}

} // namespace platform

#include "platform/system/wholefile.h"

#include "platform/system/privatefolder.h"
#include "platform/system/stopsignals.h"
#include "platform/system/systemerror.h"
#include "platform/system/writebehind.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <exception>
#include <climits>
#include <cstdio>
#include <mutex>
#include <string_view>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr qsizetype kFlushBytes = 256 * 1024;
constexpr int kNameTries = 100;

// The unfinished files of the process, for abandonOpenFiles(). One list for
// all threads: a stop signal goes to any thread that does not block it, and
// SignalsHeld blocks it only in the thread that writes, so the handler may
// run in a thread (one of a library's) that has never written a file. The
// writers change the list one at a time, under the lock and with the stop
// signals held (so no handler cuts into a change in their own thread), each
// change a single store that a handler in another thread sees whole.
std::atomic<WholeFile *> g_openFiles = nullptr;
static_assert(std::atomic<WholeFile *>::is_always_lock_free);
std::mutex g_openFilesLock;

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

constexpr char kNameLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kSuffixLetters = 6;

// The part of a hidden name that the file's name fixes: ".name.", the name
// cut short where the whole would not fit in a folder entry.
QByteArray hiddenStemFor(const QString &filePath)
{
    QString name = QFileInfo(filePath).fileName();
    constexpr qsizetype room = NAME_MAX - 2 - kSuffixLetters; // the dot before, the dot and six letters after
    while (QFile::encodeName(name).size() > room)
        name.chop(name.size() >= 2 && name.at(name.size() - 1).isLowSurrogate() ? 2 : 1);
    return QFile::encodeName(QStringLiteral(".") + name + u'.');
}

// A fresh hidden name beside the file: ".name.XXXXXX".
QByteArray hiddenNameFor(const QString &filePath)
{
    QByteArray suffix(kSuffixLetters, 'X');
    for (char &c : suffix)
        c = kNameLetters[QRandomGenerator::global()->bounded(int(sizeof kNameLetters - 1))];
    return QFile::encodeName(QFileInfo(filePath).absolutePath() + u'/') + hiddenStemFor(filePath) + suffix;
}

bool isHiddenNameOf(std::string_view entry, std::string_view stem)
{
    if (entry.size() != stem.size() + kSuffixLetters || entry.substr(0, stem.size()) != stem)
        return false;
    return entry.find_first_not_of(kNameLetters, stem.size()) == std::string_view::npos;
}

bool sameFile(const struct stat &a, const struct stat &b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Takes the writer's lock on its unfinished file, which it keeps for the
// file's whole life; the system drops it when the process ends, however it
// ends. False only when another process holds it: a file system without
// locks gives none, and its unfinished files are never swept either.
bool lockUnfinished(int fd)
{
    int locked;
    do
        locked = ::flock(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 || errno != EWOULDBLOCK;
}

// Removes the hidden file if it is an ordinary file of this user that no
// writer holds locked, that is one left by a writer that died.
void removeIfAbandoned(int folderFd, const char *name)
{
    struct stat entry {};
    if (::fstatat(folderFd, name, &entry, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(entry.st_mode)
        || entry.st_uid != ::geteuid())
        return;
    constexpr int how = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::openat(folderFd, name, O_RDONLY | how);
    if (fd < 0 && errno == EACCES)
        fd = ::openat(folderFd, name, O_WRONLY | how);
    if (fd < 0)
        return;
    struct stat opened {};
    if (::fstat(fd, &opened) == 0 && sameFile(opened, entry) && ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // Still the file locked: a sweep beside us may have removed it, and
        // a new writer taken the name, since it was opened.
        struct stat now {};
        if (::fstatat(folderFd, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, opened))
            ::unlinkat(folderFd, name, 0);
    }
    ::close(fd);
}

// Removes the hidden files of the file that writers which died left beside
// it: killed before the end, or at the moment of the rename. A folder that
// cannot be read is left alone; the write itself tells what is wrong.
void sweepAbandoned(const QString &filePath)
{
    const QByteArray folder = QFile::encodeName(QFileInfo(filePath).absolutePath());
    const QByteArray stemBytes = hiddenStemFor(filePath);
    const std::string_view stem(stemBytes.constData(), std::size_t(stemBytes.size()));
    const int folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return;
    DIR *const entries = ::fdopendir(folderFd);
    if (entries == nullptr) {
        ::close(folderFd);
        return;
    }
    while (const struct dirent *entry = ::readdir(entries)) {
        const bool mayBeFile = entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN;
        if (mayBeFile && isHiddenNameOf(entry->d_name, stem))
            removeIfAbandoned(folderFd, entry->d_name);
    }
    ::closedir(entries);
}

// Where writing through a link leads, and whether it may.
struct LinkEnd
{
    QString file; // the path itself where it is no link, or not followed
    TargetFault fault = TargetFault::None;
};

// Follows the links at the path one at a time, judging each: its maker
// and its folder, then the file it ends at.
LinkEnd followLinks(const QString &path)
{
    const uid_t user = ::geteuid();
    // As given, with no ".." taken away before the system sees it.
    QByteArray current = QFile::encodeName(path);
    if (!current.startsWith('/'))
        current = QFile::encodeName(QDir::currentPath()) + '/' + current;
    for (int hops = 0; hops <= kMaxLinkHops; ++hops) {
        struct stat entry {};
        if (::lstat(current.constData(), &entry) != 0)
            return {path}; // dangling: the link itself is replaced
        if (!S_ISLNK(entry.st_mode)) {
            if (hops == 0)
                return {path};
            if (entry.st_uid != user)
                return {path, TargetFault::LinkToOthersFile};
            const QString behind = QFileInfo(QFile::decodeName(current)).canonicalFilePath();
            return {behind.isEmpty() ? path : behind};
        }
        // The link's own folder, with no ".." taken away: the system
        // resolves a relative target from there as it stands.
        const qsizetype slash = current.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? current.left(slash) : QByteArray("/");
        struct stat folderStatus {};
        if (entry.st_uid != user && entry.st_uid != 0
            && (::stat(folder.constData(), &folderStatus) != 0
                || othersCanWriteIn(folderStatus.st_uid, folderStatus.st_mode, user)))
            return {path, TargetFault::LinkOfAnotherUser};
        QByteArray target(PATH_MAX, '\0');
        const ssize_t length = ::readlink(current.constData(), target.data(), std::size_t(target.size()));
        if (length <= 0 || length >= target.size())
            return {path};
        target.truncate(length);
        current = target.startsWith('/') ? target : (slash > 0 ? folder : QByteArray()) + '/' + target;
    }
    return {path}; // a loop: the write fails as the system sees it
}

bool isUnsupported(int error)
{
    // EISDIR: a kernel that predates O_TMPFILE sees only its O_DIRECTORY part.
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL || error == ENOSYS;
}

QByteArray procPath(int fd)
{
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// A file without a name in the folder, or -1 with errno set. It can be given
// a name only through /proc, so without /proc it is no use.
int openNameless(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::stat(procPath(fd).constData(), &st) != 0) {
        ::close(fd);
        errno = EOPNOTSUPP;
        return -1;
    }
    return fd;
}

} // namespace

WholeFile::WholeFile(const QString &targetPath, Links links)
    : m_targetPath(targetPath), m_filePath(targetPath)
{
    if (links == Links::WriteThrough) {
        const LinkEnd end = followLinks(targetPath);
        m_filePath = end.file;
        m_linkFault = end.fault;
    }
}

WholeFile::~WholeFile()
{
    discard();
}

TargetFault WholeFile::checkTarget(const QString &targetPath, Replace replace)
{
    const QFileInfo target(targetPath);
    const QByteArray path = QFile::encodeName(targetPath);
    struct stat st {};
    const bool reached = ::stat(path.constData(), &st) == 0; // through a link
    if (reached && S_ISDIR(st.st_mode))
        return TargetFault::IsAFolder;

    struct stat folder {};
    if (::stat(QFile::encodeName(target.absolutePath()).constData(), &folder) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return TargetFault::FolderMissing;
    } else if (!S_ISDIR(folder.st_mode)) {
        return TargetFault::FolderNotAFolder;
    }

    struct stat entry {};
    if (::lstat(path.constData(), &entry) != 0)
        return TargetFault::None;
    if (replace == Replace::Never)
        return TargetFault::Exists;
    if (const TargetFault refused = linkFault(targetPath); refused != TargetFault::None)
        return refused;
    // Renaming over a device or a pipe would replace it in its folder.
    if (reached && !S_ISREG(st.st_mode))
        return TargetFault::NotAnOrdinaryFile;
    if (reached && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return TargetFault::ReadOnly;
    if (reached && ::faccessat(AT_FDCWD, path.constData(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return TargetFault::ReadOnly;
    return TargetFault::None;
}

Status WholeFile::fail(int error)
{
    m_error = error;
    discard();
    return Status::failure(systemError(error));
}

Status WholeFile::open(Permissions permissions, Unfinished unfinished, Syncing syncing)
{
    discard();
    if (m_linkFault != TargetFault::None) {
        m_error = EPERM;
        return Status::failure(m_linkFault == TargetFault::LinkOfAnotherUser
                                   ? QStringLiteral("it is a link that another user made, which is never followed")
                                   : QStringLiteral("it is a link to a file of another user, which is never written through"));
    }
    m_syncing = syncing;
    sweepAbandoned(m_filePath);
    const QByteArray folder = QFile::encodeName(QFileInfo(m_filePath).absolutePath());
    // No signal between the file's coming into being and its entry in the
    // list that the signal handler reads.
    const SignalsHeld held;
    if (unfinished == Unfinished::NamelessWherePossible) {
        m_fd = openNameless(folder);
        if (m_fd < 0 && !isUnsupported(errno))
            return fail(errno);
        if (m_fd >= 0)
            lockUnfinished(m_fd); // nobody else can reach a nameless file
    }
    for (int tries = 0; m_fd < 0 && tries < kNameTries; ++tries) {
        const QByteArray hidden = hiddenNameFor(m_filePath);
        const int fd = ::open(hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno != EEXIST)
                return fail(errno);
            continue;
        }
        // The name comes before the lock here: another writer's sweep may
        // take the file for abandoned in between and remove it. Only a file
        // still under its name once locked is ours; else try another name.
        struct stat opened {};
        struct stat named {};
        if (lockUnfinished(fd) && ::fstat(fd, &opened) == 0 && ::lstat(hidden.constData(), &named) == 0
            && sameFile(opened, named)) {
            m_fd = fd;
            m_hiddenName = hidden;
        } else {
            ::close(fd);
        }
    }
    if (m_fd < 0)
        return fail(EEXIST);
    enlist();

    // The file was made private; it gets its own permissions before it has
    // any content (where the file system keeps any: not on a FAT disk).
    mode_t mode = newFileMode();
    struct stat replaced {};
    if (permissions == Permissions::UserOnly)
        mode = 0600;
    else if (permissions == Permissions::KeptFromTarget && ::stat(QFile::encodeName(m_filePath).constData(), &replaced) == 0)
        mode = replaced.st_mode & 07777;
    ::fchmod(m_fd, mode);
    m_synced = false;
    return success();
}

Status WholeFile::flush()
{
    if (m_buffer.isEmpty())
        return success();
    if (Status written = writeBuffer(); !written)
        return written;
    return writtenOut();
}

Status WholeFile::writeBuffer()
{
    if (!m_buffer.isEmpty() && !writeAll(m_fd, m_buffer.constData(), m_buffer.size()))
        return fail(errno);
    m_buffer.resize(0); // keeps its room for the next pass
    return success();
}

// After content went to the file: a sync while writing learns of it, and a
// write error it has reported ends the writing at once.
Status WholeFile::writtenOut()
{
    if (m_syncing != Syncing::WhileWriting)
        return success();
    if (!m_writeBehind) {
        try {
            m_writeBehind = std::make_unique<WriteBehind>(m_fd);
        } catch (const std::exception &) {
            // No thread to be had (too many for the user, or no memory): the
            // whole content is synced before the naming, as for a small file.
            m_syncing = Syncing::BeforeNaming;
            return success();
        }
    }
    if (const int error = m_writeBehind->error(); error != 0)
        return fail(error);
    m_writeBehind->written();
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
    return writtenOut();
}

Status WholeFile::sync()
{
    if (m_fd < 0)
        return fail(EBADF);
    // The last of the buffer is left to this sync: waking the sync while
    // writing for it would flush the disk's cache twice.
    if (Status written = writeBuffer(); !written)
        return written;
    // A write error that shows only at write-back (a full disk on some file
    // systems) is reported here, before the file takes its name. A sync
    // while writing that is still under way goes on beside this one, and
    // what it found counts as well.
    const int error = ::fdatasync(m_fd) != 0 && errno != EINVAL ? errno : 0;
    const int errorWhileWriting = m_writeBehind ? m_writeBehind->finish() : 0;
    m_writeBehind.reset();
    if (errorWhileWriting != 0 || error != 0)
        return fail(errorWhileWriting != 0 ? errorWhileWriting : error);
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
    // The naming and the list the signal handler reads change together.
    const SignalsHeld held;
    if (Status named = giveName(replace); !named)
        return named;
    delist();
    const int fd = m_fd;
    m_fd = -1;
    m_hiddenName.clear();
    // The content is on the disk already; a late error of close() tells of
    // nothing lost.
    ::close(fd);
    return success();
}

// Gives the synced file the target's name; on failure it keeps the state it
// had (nameless, or its own hidden name).
Status WholeFile::giveName(Replace replace)
{
    const QByteArray target = QFile::encodeName(m_filePath);
    if (!m_hiddenName.isEmpty()) {
        int named = -1;
        if (replace == Replace::Target) {
            named = ::rename(m_hiddenName.constData(), target.constData());
        } else {
            named = ::renameat2(AT_FDCWD, m_hiddenName.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE);
            if (named != 0 && (errno == EINVAL || errno == ENOSYS)) {
                // A file system without it: a hard link fails on an existing
                // name in the same way.
                named = ::link(m_hiddenName.constData(), target.constData());
                if (named == 0)
                    ::unlink(m_hiddenName.constData());
            }
        }
        return named == 0 ? success() : fail(errno);
    }

    // A nameless file: a link fails on an existing name, which is the rule
    // of Replace::Never, and makes a new file in one step.
    const QByteArray self = procPath(m_fd);
    if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, target.constData(), AT_SYMLINK_FOLLOW) == 0)
        return success();
    if (errno != EEXIST || replace == Replace::Never)
        return fail(errno);
    // Only a rename replaces a name: the file gets a hidden one first.
    for (int tries = 0; tries < kNameTries; ++tries) {
        const QByteArray hidden = hiddenNameFor(m_filePath);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, hidden.constData(), AT_SYMLINK_FOLLOW) != 0) {
            if (errno == EEXIST)
                continue;
            return fail(errno);
        }
        if (::rename(hidden.constData(), target.constData()) != 0) {
            const int error = errno;
            ::unlink(hidden.constData());
            return fail(error);
        }
        return success();
    }
    return fail(EEXIST);
}

void WholeFile::discard()
{
    m_writeBehind.reset(); // its thread is done with the file before the file is closed
    const SignalsHeld held;
    if (m_fd >= 0) {
        delist();
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_hiddenName.isEmpty())
        ::unlink(m_hiddenName.constData());
    m_hiddenName.clear();
    m_buffer.clear();
    m_synced = false;
}

void WholeFile::enlist()
{
    const std::lock_guard lock(g_openFilesLock);
    m_nextOpen = g_openFiles.load();
    g_openFiles = this;
}

// The file keeps its m_nextOpen: a handler that has just reached it goes on
// along the rest of the list.
void WholeFile::delist()
{
    const std::lock_guard lock(g_openFilesLock);
    for (std::atomic<WholeFile *> *link = &g_openFiles; WholeFile *file = *link; link = &file->m_nextOpen) {
        if (file == this) {
            *link = m_nextOpen.load();
            break;
        }
    }
}

QString WholeFile::temporaryPath() const
{
    return QFile::decodeName(m_hiddenName);
}

bool WholeFile::abandonOpenFiles() noexcept
{
    bool any = false;
    for (WholeFile *file = g_openFiles; file; file = file->m_nextOpen) {
        if (!file->m_hiddenName.isEmpty())
            ::unlink(file->m_hiddenName.constData());
        any = true;
    }
    return any;
}

namespace {

// A stop signal that ends the program drops the unfinished files. Added
// while the statics are initialised, before main() can install the
// handler that runs it, in every program that writes whole files.
[[maybe_unused]] const bool g_abandonedOnStop = [] {
    addStopCleanup(&WholeFile::abandonOpenFiles);
    return true;
}();

} // namespace

QString fileBehindLink(const QString &path)
{
    return followLinks(path).file;
}

TargetFault linkFault(const QString &path)
{
    return followLinks(path).fault;
}

WholeFileWritten writeWholeFile(const QString &targetPath, const QByteArray &content,
                                WholeFile::Permissions permissions, WholeFile::Replace replace,
                                WholeFile::Links links)
{
    WholeFile file(targetPath, links);
    Status written = file.open(permissions);
    if (written)
        written = file.write(content);
    if (written)
        written = file.commit(replace);
    return {written, file.filePath(), written ? 0 : file.error()};
}

} // namespace platform

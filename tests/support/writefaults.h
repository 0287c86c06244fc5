#pragma once

#include <QString>
#include <QTemporaryDir>

#include <functional>

#include <linux/filter.h>
#include <sys/resource.h>

class QProcess;

// Faults for tests of writes that must fail: a folder that refuses new
// files, a file-size limit, a full file system. They work from any folder,
// for root and for a user alike; where one cannot be set up, it says why, for
// the test to skip with that reason.
namespace writefaults {

// Why a write into an UnwritableFolder would still succeed here, when this
// process may write where file modes say no (root, by CAP_DAC_OVERRIDE and
// its kin) and cannot give that up; empty when the fault can be had.
QString whyModesCannotHold();

// In a QProcess child modifier (async-signal-safe): the program run next
// gets none of the capabilities that let root write where modes say no. It
// keeps its uid, so it still reaches its own files and a build folder that
// nobody else may enter. Does nothing for a user. On failure it says so on
// stderr and ends the child with status 125.
void dropModeOverridesForExec();

// Runs work on a thread of its own that has given up, for good, the
// capabilities that let root write where modes say no (other threads keep
// theirs); a user's work runs as it is. False, with *why set, when they
// could not be given up.
bool runHeldByModes(const std::function<void()> &work, QString *why = nullptr);

// A folder whose mode (0555) forbids new, removed and renamed entries, for
// the life of the object; created when missing, writable again at its end.
// For root it holds in a program started with dropModeOverridesForExec()
// or in work run by runHeldByModes().
class UnwritableFolder
{
public:
    explicit UnwritableFolder(const QString &path);
    ~UnwritableFolder();
    UnwritableFolder(const UnwritableFolder &) = delete;
    UnwritableFolder &operator=(const UnwritableFolder &) = delete;

    bool isValid() const { return m_valid; }
    QString path() const { return m_path; }

private:
    QString m_path;
    bool m_valid = false;
};

// A folder that refuses new, removed and renamed entries to anyone, root
// included, for the life of the object, as a folder on a read-only disk
// does: mode 0555 for a user; for root, whom modes do not hold, the
// immutable attribute (which needs CAP_LINUX_IMMUTABLE and a file system
// that keeps it). A refused change says "Permission denied" for the first,
// "Operation not permitted" for the second. Where neither can be had,
// isValid() is false and whyNot() says why.
class LockedFolder
{
public:
    explicit LockedFolder(const QString &path);
    ~LockedFolder();
    LockedFolder(const LockedFolder &) = delete;
    LockedFolder &operator=(const LockedFolder &) = delete;

    bool isValid() const { return m_locked != Lock::None; }
    QString whyNot() const { return m_whyNot; }
    // What a refused change says: "Permission denied" or "Operation not permitted".
    QString refusal() const;

private:
    enum class Lock { None, Mode, Immutable };
    QString m_path;
    Lock m_locked = Lock::None;
    QString m_whyNot;
};

// One sync of a file's data (fdatasync) made by this process, while the
// object lives, fails with `error` as a write-back that went wrong does
// (EIO); every other sync goes to the system. The one failed is the first
// that comes, or the first on a thread other than the one that made the
// object (a sync while writing), as told. It works in this process only:
// writefaults.cpp stands in for the C library's fdatasync in the programs
// linked with it, handing every call on but that one.
class SyncFault
{
public:
    enum class Thread { Any, Other };
    SyncFault(int error, Thread thread);
    ~SyncFault();
    SyncFault(const SyncFault &) = delete;
    SyncFault &operator=(const SyncFault &) = delete;

    // Whether the sync has been failed by now.
    bool done() const;
};

// A limit on the size of the files this process writes, for the life of the
// object, with SIGXFSZ ignored: a write past it fails with EFBIG, as a full
// disk fails one, for anyone.
class FileSizeLimit
{
public:
    explicit FileSizeLimit(qint64 bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    bool isValid() const { return m_valid; }

private:
    rlimit m_previous {};
    void (*m_previousHandler)(int) = nullptr;
    bool m_valid = false;
};

// The same in a QProcess child modifier (async-signal-safe).
void limitFileSizeForExec(qint64 bytes);

// Filters the system calls of this thread and of the programs it starts,
// where the system lets a process filter its own (seccomp): `rules` are
// classic BPF statements that see the call's number loaded and end in a
// SECCOMP_RET_* verdict; the calls of another machine's ABI are let through.
// Async-signal-safe, for a child modifier; at most 32 rules. False when the
// filter could not be installed (errno says why).
bool filterSystemCalls(const sock_filter *rules, unsigned short count);

// In a QProcess child modifier (async-signal-safe): the program run next
// gets no thread, as at a user's limit of processes (EAGAIN). For a user it
// is that limit, one process; root, whom the limit does not bind, gets a
// system call filter that refuses new threads alone. On failure it says so
// on stderr and ends the child with status 125.
void limitToOneProcessForExec();

// A small file system of its own (tmpfs) that fills up: mounted for the life
// of the object in a mount namespace private to this test process (and the
// programs it starts), so that nothing stays mounted if the test dies. Where
// mounting is not allowed (a user, a container without CAP_SYS_ADMIN) or
// the namespace would not do (a chroot), isValid() is false and whyNot()
// says why.
class SmallFileSystem
{
public:
    explicit SmallFileSystem(qint64 bytes);
    ~SmallFileSystem();
    SmallFileSystem(const SmallFileSystem &) = delete;
    SmallFileSystem &operator=(const SmallFileSystem &) = delete;

    bool isValid() const { return m_mounted; }
    QString whyNot() const { return m_whyNot; }
    QString path() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    bool m_mounted = false;
    QString m_whyNot;
};

// What went wrong with a finished run beyond its exit code: why it did not
// start, or that it crashed or was killed; empty when it ran and exited.
QString runTrouble(const QProcess &process);

} // namespace writefaults

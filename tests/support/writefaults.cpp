#include "tests/support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <climits>
#include <cstddef>
#include <cstring>
#include <thread>

#include <linux/audit.h>
#include <linux/capability.h>
#include <linux/seccomp.h>
#include <sched.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace writefaults {

namespace {

// The capabilities that let root create, remove or rename entries in a
// folder whatever its mode says. All are below 32: they sit in the first
// word of each set.
constexpr int kModeOverrides[] = {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER};

constexpr __u32 overrideMask()
{
    __u32 mask = 0;
    for (const int cap : kModeOverrides)
        mask |= CAP_TO_MASK(cap);
    return mask;
}

struct Capabilities
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] {};

    bool get() { return ::syscall(SYS_capget, &header, data) == 0; }
    bool set() { return ::syscall(SYS_capset, &header, data) == 0; }
    bool has(int cap) const { return (data[CAP_TO_INDEX(cap)].effective & CAP_TO_MASK(cap)) != 0; }
    bool anyOverride() const { return ((data[0].effective | data[0].permitted) & overrideMask()) != 0; }
};

bool inBoundingSet(int cap)
{
    return ::prctl(PR_CAPBSET_READ, cap, 0, 0, 0) == 1;
}

// Whether a program started from here would have the overrides: root gets
// the bounding set on exec, a user only what it holds already.
bool overridesReachExec(const Capabilities &caps)
{
    if (caps.anyOverride())
        return true;
    if (::geteuid() != 0)
        return false;
    for (const int cap : kModeOverrides) {
        if (inBoundingSet(cap))
            return true;
    }
    return false;
}

// Removes the overrides from this thread's sets; async-signal-safe.
bool dropFromThread(Capabilities &caps)
{
    caps.data[0].effective &= ~overrideMask();
    caps.data[0].permitted &= ~overrideMask();
    caps.data[0].inheritable &= ~overrideMask();
    return caps.set();
}

void sayAndExit(const char *what, const char *doing = "cannot give up the mode overrides")
{
    const char *reason = std::strerror(errno); // no allocation in glibc for known errors
    for (const char *part : {"writefaults: ", doing, ": ", what, ": ", reason, "\n"})
        [[maybe_unused]] const ssize_t n = ::write(STDERR_FILENO, part, std::strlen(part));
    ::_exit(125);
}

bool g_namespaceTried = false;
QString g_namespaceFault;

// What unsharing the mounts would do, tried first in a child, whose
// namespace ends with it: the step that fails, if any, and its errno. In a
// chroot this process must keep the namespace it has: the mounts cannot be
// made private where the root is no mount point, and once unshared,
// /proc/self/exe names the program by its path outside, so that the build's
// programs are no longer found.
struct NamespaceTrial
{
    enum Step { None, Trial, Unshare, MakePrivate, ProgramPath } failed = None;
    int error = 0;
};

NamespaceTrial tryOwnNamespace()
{
    char before[PATH_MAX];
    const ssize_t beforeLength = ::readlink("/proc/self/exe", before, sizeof before);
    int channel[2];
    if (beforeLength < 0 || ::pipe(channel) != 0)
        return {NamespaceTrial::Trial, errno};
    const pid_t child = ::fork();
    if (child < 0) {
        const int error = errno;
        ::close(channel[0]);
        ::close(channel[1]);
        return {NamespaceTrial::Trial, error};
    }
    if (child == 0) {
        // Nothing but system calls here: the parent has threads.
        NamespaceTrial trial;
        char after[PATH_MAX];
        if (::unshare(CLONE_NEWNS) != 0)
            trial = {NamespaceTrial::Unshare, errno};
        else if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            trial = {NamespaceTrial::MakePrivate, errno};
        else if (::readlink("/proc/self/exe", after, sizeof after) != beforeLength
                 || std::memcmp(before, after, std::size_t(beforeLength)) != 0)
            trial = {NamespaceTrial::ProgramPath, 0};
        [[maybe_unused]] const ssize_t n = ::write(channel[1], &trial, sizeof trial);
        ::_exit(0);
    }
    ::close(channel[1]);
    NamespaceTrial trial{NamespaceTrial::Trial, ECHILD}; // a child that wrote nothing
    [[maybe_unused]] const ssize_t n = ::read(channel[0], &trial, sizeof trial);
    ::close(channel[0]);
    ::waitpid(child, nullptr, 0);
    return trial;
}

// Mounts made from now on are seen by this process and its children only,
// and vanish with them. Empty when so; else why not.
QString ownMountNamespace()
{
    if (g_namespaceTried)
        return g_namespaceFault;
    g_namespaceTried = true;
    const NamespaceTrial trial = tryOwnNamespace();
    const QString reason = QString::fromLocal8Bit(std::strerror(trial.error));
    switch (trial.failed) {
    case NamespaceTrial::Trial:
        g_namespaceFault = QStringLiteral("a mount namespace cannot be tried: %1").arg(reason);
        break;
    case NamespaceTrial::Unshare:
        g_namespaceFault = QStringLiteral("unshare: %1; that needs root or CAP_SYS_ADMIN").arg(reason);
        break;
    case NamespaceTrial::MakePrivate:
        g_namespaceFault = QStringLiteral("making the mounts private: %1 (the root is no mount point, "
                                          "as in a chroot)").arg(reason);
        break;
    case NamespaceTrial::ProgramPath:
        g_namespaceFault = QStringLiteral("in a mount namespace of its own, /proc/self/exe names this program by a "
                                          "path outside its root (a chroot), so the build's programs are not found");
        break;
    case NamespaceTrial::None:
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            g_namespaceFault = QStringLiteral("unsharing the mounts: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        break;
    }
    return g_namespaceFault;
}

} // namespace

QString whyModesCannotHold()
{
    Capabilities caps;
    if (!caps.get())
        return QStringLiteral("capget failed: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
    if (!overridesReachExec(caps))
        return {};
    if (!caps.has(CAP_SETPCAP))
        return QStringLiteral("this process may write where file modes say no (root) and, lacking CAP_SETPCAP, "
                              "cannot give that up for a program it starts");
    return {};
}

void dropModeOverridesForExec()
{
    Capabilities caps;
    if (!caps.get())
        sayAndExit("capget");
    if (!overridesReachExec(caps))
        return;
    for (const int cap : kModeOverrides) {
        if (inBoundingSet(cap) && ::prctl(PR_CAPBSET_DROP, cap, 0, 0, 0) != 0)
            sayAndExit("PR_CAPBSET_DROP");
    }
    // An ambient or inheritable capability would come back on exec. The
    // effective ones stay until then: the exec itself may need them, to
    // reach a build folder that nobody else may enter.
    ::prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0);
    caps.data[0].inheritable &= ~overrideMask();
    if (!caps.set())
        sayAndExit("capset");
}

bool runHeldByModes(const std::function<void()> &work, QString *why)
{
    int error = 0;
    std::thread worker([&] {
        // Capabilities belong to a thread: this one gives them up alone.
        Capabilities caps;
        if (!caps.get() || (caps.anyOverride() && !dropFromThread(caps))) {
            error = errno;
            return;
        }
        work();
    });
    worker.join();
    if (error != 0 && why)
        *why = QStringLiteral("cannot give up the mode overrides: %1").arg(QString::fromLocal8Bit(std::strerror(error)));
    return error == 0;
}

UnwritableFolder::UnwritableFolder(const QString &path)
    : m_path(path)
{
    m_valid = QDir().mkpath(path) && ::chmod(QFile::encodeName(path).constData(), 0555) == 0;
}

UnwritableFolder::~UnwritableFolder()
{
    ::chmod(QFile::encodeName(m_path).constData(), 0755);
}

LockedFolder::LockedFolder(const QString &path)
    : m_path(path)
{
    const QByteArray name = QFile::encodeName(path);
    if (!QDir().mkpath(path)) {
        m_whyNot = QStringLiteral("%1 cannot be made").arg(path);
        return;
    }
    if (::geteuid() != 0) {
        if (::chmod(name.constData(), 0555) == 0)
            m_locked = Lock::Mode;
        else
            m_whyNot = QStringLiteral("chmod %1: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    int flags = 0;
    if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags |= FS_IMMUTABLE_FL;
        if (::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0)
            m_locked = Lock::Immutable;
    }
    if (m_locked == Lock::None)
        m_whyNot = QStringLiteral("root writes in any folder, and %1 cannot be made immutable: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
    if (fd >= 0)
        ::close(fd);
}

QString LockedFolder::refusal() const
{
    return QString::fromLocal8Bit(std::strerror(m_locked == Lock::Immutable ? EPERM : EACCES));
}

LockedFolder::~LockedFolder()
{
    const QByteArray name = QFile::encodeName(m_path);
    if (m_locked == Lock::Mode) {
        ::chmod(name.constData(), 0755);
    } else if (m_locked == Lock::Immutable) {
        const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        if (fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
            flags &= ~FS_IMMUTABLE_FL;
            ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
        }
        if (fd >= 0)
            ::close(fd);
    }
}

namespace {

// What the SyncFault alive asks for; g_syncError 0: nothing (any more).
std::atomic<int> g_syncError = 0;
std::atomic<pid_t> g_syncSparedThread = 0; // 0: none spared
std::atomic<bool> g_syncFailed = false;

} // namespace

SyncFault::SyncFault(int error, Thread thread)
{
    g_syncFailed = false;
    g_syncSparedThread = thread == Thread::Other ? ::gettid() : 0;
    g_syncError = error;
}

SyncFault::~SyncFault()
{
    g_syncError = 0;
}

bool SyncFault::done() const
{
    return g_syncFailed;
}

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    m_previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (::getrlimit(RLIMIT_FSIZE, &m_previous) != 0)
        return;
    rlimit tight = m_previous;
    tight.rlim_cur = rlim_t(bytes);
    m_valid = ::setrlimit(RLIMIT_FSIZE, &tight) == 0;
}

FileSizeLimit::~FileSizeLimit()
{
    if (m_valid)
        ::setrlimit(RLIMIT_FSIZE, &m_previous);
    std::signal(SIGXFSZ, m_previousHandler);
}

void limitFileSizeForExec(qint64 bytes)
{
    ::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{rlim_t(bytes), rlim_t(bytes)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        sayAndExit("RLIMIT_FSIZE");
}

void limitToOneProcessForExec()
{
    static constexpr char kNoLimit[] = "cannot run at a limit of one process";
    if (::geteuid() != 0) {
        const rlimit one{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &one) != 0)
            sayAndExit("RLIMIT_NPROC", kNoLimit);
        return;
    }
    // A new thread fails as at the limit (EAGAIN); clone3 is refused as
    // unknown, so that the C library falls back on clone, whose flags a
    // filter can see.
    const sock_filter rules[] = {
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone3, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_clone, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, args[0])), // the flags' low half
        BPF_JUMP(BPF_JMP | BPF_JSET | BPF_K, CLONE_THREAD, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | EAGAIN),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    if (!filterSystemCalls(rules, std::size(rules)))
        sayAndExit("a filter of system calls", kNoLimit);
    // The filter holds: a clone of CLONE_THREAD alone, which the kernel
    // itself refuses as invalid (EINVAL) and never starts, meets the filter
    // first and fails as at the limit.
    errno = 0;
    if (::syscall(SYS_clone, CLONE_THREAD, 0, 0, 0, 0) != -1 || errno != EAGAIN) {
        errno = ENOSYS;
        sayAndExit("a filter of system calls that new threads pass", kNoLimit);
    }
}

bool filterSystemCalls(const sock_filter *rules, unsigned short count)
{
#if defined(__x86_64__)
    constexpr __u32 kArch = AUDIT_ARCH_X86_64;
#elif defined(__aarch64__)
    constexpr __u32 kArch = AUDIT_ARCH_AARCH64;
#else
    errno = ENOSYS;
    return false;
#endif
    constexpr unsigned short kStart = 4;
    constexpr unsigned short kMostRules = 32;
    if (count > kMostRules) {
        errno = E2BIG;
        return false;
    }
    sock_filter filter[kStart + kMostRules] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, arch)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArch, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
    };
    for (unsigned short i = 0; i < count; ++i)
        filter[kStart + i] = rules[i];
    const sock_fprog program{static_cast<unsigned short>(kStart + count), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0
        && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) == 0;
}

SmallFileSystem::SmallFileSystem(qint64 bytes)
{
    if (!m_dir.isValid()) {
        m_whyNot = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return;
    }
    if (const QString fault = ownMountNamespace(); !fault.isEmpty()) {
        m_whyNot = QStringLiteral("a small file system cannot be mounted here: %1").arg(fault);
        return;
    }
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData())
        != 0) {
        m_whyNot = QStringLiteral("a small file system cannot be mounted here (mount: %1)")
                       .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallFileSystem::~SmallFileSystem()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

QString runTrouble(const QProcess &process)
{
    if (process.error() == QProcess::FailedToStart)
        return QStringLiteral("%1 did not start: %2").arg(process.program(), process.errorString());
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 crashed or was killed: %2").arg(process.program(), process.errorString());
    return {};
}

} // namespace writefaults

// Stands in for the system's fdatasync in the programs linked with this
// file, and hands each call on to it but the one a SyncFault fails.
extern "C" int fdatasync(int fd)
{
    using Sync = int (*)(int);
    static const Sync system = reinterpret_cast<Sync>(::dlsym(RTLD_NEXT, "fdatasync"));
    int error = writefaults::g_syncError;
    const pid_t spared = writefaults::g_syncSparedThread;
    if (error != 0 && (spared == 0 || ::gettid() != spared)
        && writefaults::g_syncError.compare_exchange_strong(error, 0)) {
        writefaults::g_syncFailed = true;
        errno = error;
        return -1;
    }
    return system(fd);
}

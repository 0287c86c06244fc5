// Files written whole: nothing of an unfinished file is seen under any name
// (or only under a hidden one, on file systems without nameless files), the
// target takes the finished content in one step or stays as it was, links
// are written through (or replaced, for a file made afresh), the checks the tools make before they begin, and the
// sweep of hidden files that writers which died left behind.
#include "platform/system/wholefile.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstddef>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <linux/audit.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using platform::TargetFault;
using platform::WholeFile;

Q_DECLARE_METATYPE(WholeFile::Unfinished)
Q_DECLARE_METATYPE(WholeFile::Replace)
Q_DECLARE_METATYPE(WholeFile::Links)
Q_DECLARE_METATYPE(TargetFault)

namespace {

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

int newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return int(0666 & ~mask);
}

const QString kLongName = QString(251, u'n') + QStringLiteral(".wav"); // 255 bytes, the most a name may have

// The hidden files of a target's name in a folder.
QStringList hiddenFilesOf(const QString &folder, const QString &name)
{
    QStringList found;
    for (const QString &entry : entries(folder)) {
        if (entry.startsWith(u'.') && entry != u'.' + name && entry.size() > 8)
            found << entry;
    }
    return found;
}

// Waits up to ten seconds for the child to end, and tells how it ended
// (the status of waitpid); kills it and gives -1 when it did not end.
int waitBounded(pid_t child)
{
    int status = 0;
    for (int waited = 0; waited < 10000; waited += 10) {
        if (::waitpid(child, &status, WNOHANG) == child)
            return status;
        ::usleep(10 * 1000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return -1;
}

// Waits up to ten seconds for a byte on the pipe.
bool readyOnPipe(int fd)
{
    pollfd ready {fd, POLLIN, 0};
    char byte = 0;
    return ::poll(&ready, 1, 10000) == 1 && ::read(fd, &byte, 1) == 1;
}

// Another process that holds a lock on a file, as a live writer does, for
// the life of the object.
class LockHolder
{
public:
    explicit LockHolder(const QString &path)
    {
        const QByteArray name = QFile::encodeName(path);
        int ready[2];
        if (::pipe(ready) != 0)
            return;
        m_child = ::fork();
        if (m_child == 0) {
            const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX) == 0 && ::write(ready[1], "1", 1) == 1)
                ::pause();
            ::_exit(1);
        }
        ::close(ready[1]);
        m_locked = m_child > 0 && readyOnPipe(ready[0]);
        ::close(ready[0]);
    }
    ~LockHolder()
    {
        if (m_child > 0) {
            ::kill(m_child, SIGKILL);
            ::waitpid(m_child, nullptr, 0);
        }
    }
    LockHolder(const LockHolder &) = delete;
    LockHolder &operator=(const LockHolder &) = delete;
    bool isLocked() const { return m_locked; }

private:
    pid_t m_child = -1;
    bool m_locked = false;
};

// In a child: every later rename ends the process at once, as SIGKILL does
// (no handler runs), where the system lets a process filter its own calls.
bool dieAtRename()
{
    struct rlimit noCore {0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    const sock_filter rules[] = {
#ifdef __NR_rename
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_rename, 3, 0),
#else
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 3, 0),
#endif
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat, 2, 0),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_renameat2, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_KILL_PROCESS),
    };
    return writefaults::filterSystemCalls(rules, std::size(rules));
}

} // namespace

class TestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void commit_data();
    void commit();
    void replacesLinks_data();
    void replacesLinks();
    void writeWholeFile_data();
    void writeWholeFile();
    void checkTarget_data();
    void checkTarget();
    void linksOfOthers_data();
    void linksOfOthers();
    void writeFaults_data();
    void writeFaults();
    void stopSignalDropsUnfinishedFiles();
    void sweep_data();
    void sweep();
    void twoWritersOfOneTarget_data();
    void twoWritersOfOneTarget();
    void killedWriterLeftoverSwept_data();
    void killedWriterLeftoverSwept();
};

void TestWholeFile::commit_data()
{
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::addColumn<QString>("before");    // at the target: "", "file", "link", "dangling link", "appears"
    QTest::addColumn<QString>("name");
    QTest::addColumn<WholeFile::Replace>("replace");
    QTest::addColumn<bool>("committed");

    const auto nameless = WholeFile::Unfinished::NamelessWherePossible;
    const auto hidden = WholeFile::Unfinished::HiddenName;
    const auto target = WholeFile::Replace::Target;
    const auto never = WholeFile::Replace::Never;
    for (const auto &[mode, tag] : {std::pair{nameless, "nameless"}, std::pair{hidden, "hidden name"}}) {
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tag, what))); };
        row("new file") << mode << "" << "t.wav" << never << true;
        row("replaces a file") << mode << "file" << "t.wav" << target << true;
        row("keeps a file it may not replace") << mode << "file" << "t.wav" << never << false;
        row("keeps a file that appeared meanwhile") << mode << "appears" << "t.wav" << never << false;
        row("replaces one that appeared, when it may") << mode << "appears" << "t.wav" << target << true;
        row("writes through a link") << mode << "link" << "t.wav" << target << true;
        row("replaces a dangling link") << mode << "dangling link" << "t.wav" << target << true;
        row("longest name, new") << mode << "" << kLongName << never << true;
        row("longest name, replaced") << mode << "file" << kLongName << target << true;
    }
}

void TestWholeFile::commit()
{
    QFETCH(WholeFile::Unfinished, unfinished);
    QFETCH(QString, before);
    QFETCH(QString, name);
    QFETCH(WholeFile::Replace, replace);
    QFETCH(bool, committed);

    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString elsewhere = dir.filePath(QStringLiteral("kept/real.wav")); // where a link points
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept")));
    QByteArray old("old content");
    if (before == QStringLiteral("file")) {
        QVERIFY(writeFile(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    } else if (before == QStringLiteral("link")) {
        QVERIFY(writeFile(elsewhere, old));
        QVERIFY(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
        QVERIFY(QFile::link(elsewhere, path));
    } else if (before == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("kept/gone.wav")), path));
    }
    const QStringList entriesBefore = entries(dir.path());
    const QString written = before == QStringLiteral("link") ? elsewhere : path;
    const QString writtenFolder = QFileInfo(written).absolutePath();
    const QStringList beside = entries(writtenFolder);

    WholeFile file(path);
    QCOMPARE(file.filePath(), written);
    QVERIFY(file.open(WholeFile::Permissions::KeptFromTarget, unfinished));
    QVERIFY(file.write(QByteArray(300 * 1024, 'a'))); // past the buffer
    QVERIFY(file.write("tail"));
    QVERIFY(file.writeAt(0, "head"));
    // Unfinished: no new name, or one hidden name beside the file written.
    if (unfinished == WholeFile::Unfinished::HiddenName) {
        const QFileInfo hidden(file.temporaryPath());
        QCOMPARE(hidden.absolutePath(), writtenFolder);
        QVERIFY(hidden.fileName().startsWith(u'.'));
        QStringList withHidden = beside + QStringList{hidden.fileName()};
        withHidden.sort();
        QCOMPARE(entries(writtenFolder), withHidden);
    } else {
        QCOMPARE(file.temporaryPath(), QString());
        QCOMPARE(entries(writtenFolder), beside);
    }
    if (before == QStringLiteral("appears")) {
        QVERIFY(writeFile(path, old));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    }

    const platform::Status status = file.commit(replace);
    QCOMPARE(bool(status), committed);
    const QByteArray expected = QByteArray("head") + QByteArray(300 * 1024 - 4, 'a') + "tail";
    if (committed) {
        QVERIFY(readFile(written) == expected);
        // Kept from the file it replaced (0640), else those of a new file.
        const bool replaced = before == QStringLiteral("file") || before == QStringLiteral("link");
        QCOMPARE(modeOf(written), replaced ? 0640 : newFileMode());
    } else {
        QCOMPARE(file.error(), EEXIST);
        QCOMPARE(status.error(), QString::fromLocal8Bit(std::strerror(EEXIST)));
        QCOMPARE(readFile(written), old);
    }
    QCOMPARE(QFileInfo(path).isSymLink(), before == QStringLiteral("link"));
    QStringList expectedEntries = entriesBefore;
    if (!expectedEntries.contains(name))
        expectedEntries = QStringList{QStringLiteral("kept"), name};
    expectedEntries.sort();
    QCOMPARE(entries(dir.path()), expectedEntries);
    QCOMPARE(entries(dir.filePath(QStringLiteral("kept"))),
             before == QStringLiteral("link") ? QStringList{QStringLiteral("real.wav")} : QStringList());
}

void TestWholeFile::replacesLinks_data()
{
    // A file made afresh for the user alone: whatever is at its name is
    // replaced, nothing a link points at is touched, and the umask does not
    // widen or narrow its permissions.
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::addColumn<QString>("before"); // at the target: "", "file", "link", "dangling link", "folder link"
    QTest::addColumn<int>("umask");

    for (const auto &[mode, tag] : {std::pair{WholeFile::Unfinished::NamelessWherePossible, "nameless"},
                                    std::pair{WholeFile::Unfinished::HiddenName, "hidden name"}}) {
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tag, what))); };
        row("new file, no umask") << mode << "" << 0;
        row("new file, umask 0777") << mode << "" << 0777;
        row("file others may write") << mode << "file" << 0;
        row("link to a file") << mode << "link" << 0;
        row("dangling link") << mode << "dangling link" << 0;
        row("link to a folder") << mode << "folder link" << 0;
    }
}

void TestWholeFile::replacesLinks()
{
    QFETCH(WholeFile::Unfinished, unfinished);
    QFETCH(QString, before);
    QFETCH(int, umask);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("job.bat"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("kept")));
    const QString elsewhere = dir.filePath(QStringLiteral("kept/real.bat"));
    QVERIFY(writeFile(elsewhere, "old content"));
    QVERIFY(QFile::setPermissions(elsewhere, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    if (before == QStringLiteral("file")) {
        QVERIFY(writeFile(path, "old content"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther));
    } else if (before == QStringLiteral("link")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (before == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("kept/gone.bat")), path));
    } else if (before == QStringLiteral("folder link")) {
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("kept")), path));
    }

    const mode_t previousMask = ::umask(mode_t(umask));
    WholeFile file(path, WholeFile::Links::Replace);
    const QString written = file.filePath();
    platform::Status status = file.open(WholeFile::Permissions::UserOnly, unfinished);
    if (status)
        status = file.write("new content");
    if (status)
        status = file.commit(WholeFile::Replace::Target);
    ::umask(previousMask);

    QVERIFY2(status, qPrintable(status.error()));
    QCOMPARE(written, path);
    QVERIFY(!QFileInfo(path).isSymLink());
    QCOMPARE(readFile(path), QByteArray("new content"));
    QCOMPARE(modeOf(path), 0600);
    QCOMPARE(readFile(elsewhere), QByteArray("old content"));
    QCOMPARE(modeOf(elsewhere), 0606);
    QCOMPARE(entries(dir.path()), (QStringList{QStringLiteral("job.bat"), QStringLiteral("kept")}));
    QCOMPARE(entries(dir.filePath(QStringLiteral("kept"))), QStringList{QStringLiteral("real.bat")});
}

void TestWholeFile::writeWholeFile_data()
{
    // In one call: the file it wrote, and on failure the errno, the reason
    // and the target as it was.
    QTest::addColumn<QString>("before"); // at the target: "", "file", "link"; "no folder": its folder is missing
    QTest::addColumn<WholeFile::Links>("links");
    QTest::addColumn<WholeFile::Replace>("replace");
    QTest::addColumn<bool>("behindLink"); // the file written is the one the link points at
    QTest::addColumn<int>("error");

    const auto through = WholeFile::Links::WriteThrough;
    const auto target = WholeFile::Replace::Target;
    QTest::newRow("new file") << "" << through << WholeFile::Replace::Never << false << 0;
    QTest::newRow("written through a link") << "link" << through << target << true << 0;
    QTest::newRow("a link replaced") << "link" << WholeFile::Links::Replace << target << false << 0;
    QTest::newRow("a file it may not replace") << "file" << through << WholeFile::Replace::Never << false << EEXIST;
    QTest::newRow("no folder") << "no folder" << through << target << false << ENOENT;
}

void TestWholeFile::writeWholeFile()
{
    QFETCH(QString, before);
    QFETCH(WholeFile::Links, links);
    QFETCH(WholeFile::Replace, replace);
    QFETCH(bool, behindLink);
    QFETCH(int, error);

    QTemporaryDir dir;
    const QString path = dir.filePath(before == QStringLiteral("no folder") ? QStringLiteral("gone/t.cfg")
                                                                            : QStringLiteral("t.cfg"));
    const QString elsewhere = dir.filePath(QStringLiteral("real.cfg"));
    QVERIFY(writeFile(elsewhere, "old"));
    if (before == QStringLiteral("file"))
        QVERIFY(writeFile(path, "old"));
    else if (before == QStringLiteral("link"))
        QVERIFY(QFile::link(elsewhere, path));
    const QStringList entriesBefore = entries(dir.path());

    const platform::WholeFileWritten written = platform::writeWholeFile(
        path, "new", WholeFile::Permissions::KeptFromTarget, replace, links);
    const QString file = behindLink ? elsewhere : path;
    QCOMPARE(written.filePath, file);
    QCOMPARE(written.error, error);
    if (error == 0) {
        QVERIFY2(written.status, qPrintable(written.status.error()));
        QCOMPARE(readFile(file), QByteArray("new"));
        QCOMPARE(readFile(elsewhere), QByteArray(behindLink ? "new" : "old"));
        QCOMPARE(QFileInfo(path).isSymLink(), behindLink);
    } else {
        QVERIFY(!written.status);
        QCOMPARE(written.status.error(), QString::fromLocal8Bit(std::strerror(error)));
        QCOMPARE(entries(dir.path()), entriesBefore);
        QCOMPARE(readFile(elsewhere), QByteArray("old"));
        if (before == QStringLiteral("file"))
            QCOMPARE(readFile(path), QByteArray("old"));
    }
}

void TestWholeFile::checkTarget_data()
{
    // In the test's folder, which holds file.txt, sub/, fifo, link, readonly.txt (no write bit, which holds
    // for root too), readonlylink to it, and grouponly.txt (written by its group, not by us, its owner).
    QTest::addColumn<QString>("path");
    QTest::addColumn<WholeFile::Replace>("replace");
    QTest::addColumn<TargetFault>("fault");
    QTest::addColumn<bool>("modesHold"); // the check runs where file modes bind root too

    const auto target = WholeFile::Replace::Target;
    const auto never = WholeFile::Replace::Never;
    QTest::newRow("new file") << "new.wav" << never << TargetFault::None << false;
    QTest::newRow("existing file, replaced") << "file.txt" << target << TargetFault::None << false;
    QTest::newRow("existing file, kept") << "file.txt" << never << TargetFault::Exists << false;
    QTest::newRow("dangling link, kept") << "dangling" << never << TargetFault::Exists << false;
    QTest::newRow("dangling link, replaced") << "dangling" << target << TargetFault::None << false;
    QTest::newRow("link to a file") << "link" << target << TargetFault::None << false;
    QTest::newRow("folder missing") << "nowhere/x.wav" << target << TargetFault::FolderMissing << false;
    QTest::newRow("folder is a file") << "file.txt/x.wav" << target << TargetFault::FolderNotAFolder << false;
    QTest::newRow("a folder") << "sub" << target << TargetFault::IsAFolder << false;
    QTest::newRow("a link to a folder") << "sublink" << never << TargetFault::IsAFolder << false;
    QTest::newRow("a pipe") << "fifo" << target << TargetFault::NotAnOrdinaryFile << false;
    QTest::newRow("a device") << "/dev/null" << target << TargetFault::NotAnOrdinaryFile << false;
    QTest::newRow("a pipe, kept") << "fifo" << never << TargetFault::Exists << false;
    QTest::newRow("read-only file, replaced") << "readonly.txt" << target << TargetFault::ReadOnly << false;
    QTest::newRow("read-only file, kept") << "readonly.txt" << never << TargetFault::Exists << false;
    QTest::newRow("link to a read-only file") << "readonlylink" << target << TargetFault::ReadOnly << false;
    QTest::newRow("file we may not write") << "grouponly.txt" << target << TargetFault::ReadOnly << true;
}

void TestWholeFile::checkTarget()
{
    QFETCH(QString, path);
    QFETCH(WholeFile::Replace, replace);
    QFETCH(TargetFault, fault);
    QFETCH(bool, modesHold);
    QTemporaryDir dir;
    QVERIFY(writeFile(dir.filePath(QStringLiteral("file.txt")), "x"));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("sub")), dir.filePath(QStringLiteral("sublink"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("file.txt")), dir.filePath(QStringLiteral("link"))));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone")), dir.filePath(QStringLiteral("dangling"))));
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath(QStringLiteral("fifo"))).constData(), 0600), 0);
    QVERIFY(writeFile(dir.filePath(QStringLiteral("readonly.txt")), "x"));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("readonly.txt")), QFile::ReadOwner | QFile::ReadGroup));
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("readonly.txt")), dir.filePath(QStringLiteral("readonlylink"))));
    QVERIFY(writeFile(dir.filePath(QStringLiteral("grouponly.txt")), "x"));
    QVERIFY(QFile::setPermissions(dir.filePath(QStringLiteral("grouponly.txt")),
                                  QFile::ReadOwner | QFile::ReadGroup | QFile::WriteGroup));

    const QString target = path.startsWith(u'/') ? path : dir.filePath(path);
    TargetFault found = TargetFault::None;
    const auto check = [&] { found = WholeFile::checkTarget(target, replace); };
    QString why;
    if (!modesHold)
        check();
    else if (!writefaults::runHeldByModes(check, &why))
        QSKIP(qPrintable(why));
    QCOMPARE(found, fault);
}

void TestWholeFile::linksOfOthers_data()
{
    // base/mine/notes.txt is the file a link leads to; the link is
    // base/shared/track2.mp3, or base/mine/hop, a link of the user's own to
    // that one ("chain"); "file": no link, an ordinary file of the user's own
    // at base/shared/track2.mp3.
    QTest::addColumn<QString>("via");         // "link", "chain", "file"
    QTest::addColumn<bool>("othersLink");     // the link at base/shared belongs to another user
    QTest::addColumn<int>("folderMode");      // of base/shared
    QTest::addColumn<bool>("othersFile");     // notes.txt belongs to another user
    QTest::addColumn<TargetFault>("fault");

    const TargetFault none = TargetFault::None;
    const TargetFault othersLink = TargetFault::LinkOfAnotherUser;
    QTest::newRow("own link in a shared folder, to an own file") << "link" << false << 0777 << false << none;
    QTest::newRow("another user's link in a folder anyone may write") << "link" << true << 0777 << false << othersLink;
    QTest::newRow("another user's link in a sticky folder") << "link" << true << 01777 << false << othersLink;
    QTest::newRow("another user's link in a group-shared folder") << "link" << true << 02775 << false << othersLink;
    QTest::newRow("another user's link in a private folder") << "link" << true << 0700 << false << none;
    QTest::newRow("own link to another user's file") << "link" << false << 0700 << true << TargetFault::LinkToOthersFile;
    QTest::newRow("own link on to another user's link") << "chain" << true << 0777 << false << othersLink;
    QTest::newRow("own file in a shared folder") << "file" << false << 0777 << false << none;
}

void TestWholeFile::linksOfOthers()
{
    QFETCH(QString, via);
    QFETCH(bool, othersLink);
    QFETCH(int, folderMode);
    QFETCH(bool, othersFile);
    QFETCH(TargetFault, fault);
    constexpr uid_t kNobody = 65534;
    if ((othersLink || othersFile) && geteuid() != 0)
        QSKIP("only root can give a link or a file to another user");
    // The kernel's own protection covers a sticky folder anyone may write,
    // and only where it is on; the rule here holds either way.
    QFile setting(QStringLiteral("/proc/sys/fs/protected_symlinks"));
    if ((folderMode & 01000) && setting.open(QIODevice::ReadOnly))
        qInfo("fs.protected_symlinks is %s here: the rule held %s", setting.readAll().trimmed().constData(),
              "without the kernel's protection if 0, beside it if 1");

    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("mine")));
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("shared")));
    const QString notes = dir.filePath(QStringLiteral("mine/notes.txt"));
    const QString shared = dir.filePath(QStringLiteral("shared/track2.mp3"));
    QVERIFY(writeFile(notes, "my notes"));
    if (othersFile)
        QCOMPARE(::chown(QFile::encodeName(notes).constData(), kNobody, kNobody), 0);
    if (via == QStringLiteral("file")) {
        QVERIFY(writeFile(shared, "old"));
    } else {
        QVERIFY(QFile::link(notes, shared));
        if (othersLink)
            QCOMPARE(::lchown(QFile::encodeName(shared).constData(), kNobody, kNobody), 0);
    }
    QCOMPARE(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("shared"))).constData(), mode_t(folderMode)), 0);
    QString target = shared;
    if (via == QStringLiteral("chain")) {
        target = dir.filePath(QStringLiteral("mine/hop"));
        QVERIFY(QFile::link(shared, target));
    }
    const QStringList sharedBefore = entries(dir.filePath(QStringLiteral("shared")));

    QCOMPARE(WholeFile::checkTarget(target, WholeFile::Replace::Target), fault);
    WholeFile file(target);
    platform::Status status = file.open(WholeFile::Permissions::OfNewFile);
    if (fault != TargetFault::None) {
        QVERIFY(!status);
        QCOMPARE(file.error(), EPERM);
        QCOMPARE(readFile(notes), QByteArray("my notes"));
        QCOMPARE(entries(dir.filePath(QStringLiteral("mine"))),
                 via == QStringLiteral("chain") ? (QStringList{QStringLiteral("hop"), QStringLiteral("notes.txt")})
                                                : QStringList{QStringLiteral("notes.txt")});
        QCOMPARE(entries(dir.filePath(QStringLiteral("shared"))), sharedBefore);
        return;
    }
    if (status)
        status = file.write("new");
    if (status)
        status = file.commit(WholeFile::Replace::Target);
    QVERIFY2(status, qPrintable(status.error()));
    if (via == QStringLiteral("file")) {
        QCOMPARE(readFile(shared), QByteArray("new"));
        QCOMPARE(readFile(notes), QByteArray("my notes"));
    } else {
        QCOMPARE(readFile(notes), QByteArray("new")); // written through
        QVERIFY(QFileInfo(shared).isSymLink());
    }
}

void TestWholeFile::writeFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::addColumn<QString>("reason");
    for (const auto &[mode, tag] : {std::pair{WholeFile::Unfinished::NamelessWherePossible, "nameless"},
                                    std::pair{WholeFile::Unfinished::HiddenName, "hidden name"}}) {
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(what, tag))); };
        row("file size limit") << "file size limit" << mode << QString::fromLocal8Bit(std::strerror(EFBIG));
        row("full disk") << "full disk" << mode << QString::fromLocal8Bit(std::strerror(ENOSPC));
        row("folder refuses new files") << "unwritable folder" << mode << QString::fromLocal8Bit(std::strerror(EACCES));
        // A write-back that failed, found by the sync before the naming, or
        // by one while writing that a later sync, finding nothing, must not undo.
        row("sync before naming fails") << "sync" << mode << QString::fromLocal8Bit(std::strerror(EIO));
        row("sync while writing fails") << "sync while writing" << mode << QString::fromLocal8Bit(std::strerror(EIO));
    }
}

void TestWholeFile::writeFaults()
{
    QFETCH(QString, fault);
    QFETCH(WholeFile::Unfinished, unfinished);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    std::unique_ptr<writefaults::SmallFileSystem> small;
    QString folder = dir.path();
    if (fault == QStringLiteral("full disk")) {
        small = std::make_unique<writefaults::SmallFileSystem>(64 * 1024);
        if (!small->isValid())
            QSKIP(qPrintable(small->whyNot()));
        folder = small->path();
    } else if (fault == QStringLiteral("unwritable folder")) {
        folder = dir.filePath(QStringLiteral("locked"));
    }
    const QString path = folder + QStringLiteral("/t.wav");
    QDir().mkpath(folder);
    QVERIFY(writeFile(path, "old"));

    platform::Status status = platform::success();
    std::optional<writefaults::SyncFault> syncFault;
    const bool whileWriting = fault == QStringLiteral("sync while writing");
    const auto writeWhole = [&] {
        WholeFile file(path);
        status = file.open(WholeFile::Permissions::OfNewFile, unfinished,
                           whileWriting ? WholeFile::Syncing::WhileWriting : WholeFile::Syncing::BeforeNaming);
        for (int i = 0; status && i < 64; ++i)
            status = file.write(QByteArray(16 * 1024, 'x'));
        // The sync while writing comes before the writer's own.
        if (status && whileWriting)
            QVERIFY(QTest::qWaitFor([&] { return syncFault->done(); }, 10000));
        if (status)
            status = file.commit(WholeFile::Replace::Target);
    };
    if (fault.startsWith(QStringLiteral("sync"))) {
        syncFault.emplace(EIO, whileWriting ? writefaults::SyncFault::Thread::Other : writefaults::SyncFault::Thread::Any);
        writeWhole();
        QVERIFY(syncFault->done());
    } else if (fault == QStringLiteral("file size limit")) {
        const writefaults::FileSizeLimit limit(100 * 1024);
        QVERIFY(limit.isValid());
        writeWhole();
    } else if (fault == QStringLiteral("unwritable folder")) {
        const writefaults::UnwritableFolder locked(folder);
        QVERIFY(locked.isValid());
        QString why;
        if (!writefaults::runHeldByModes(writeWhole, &why))
            QSKIP(qPrintable(why));
    } else {
        writeWhole();
    }

    QVERIFY(!status);
    QCOMPARE(status.error(), reason);
    QCOMPARE(readFile(path), QByteArray("old"));
    QCOMPARE(entries(folder), QStringList{QStringLiteral("t.wav")});
}

void TestWholeFile::stopSignalDropsUnfinishedFiles()
{
    // What a stop-signal handler runs before the program ends: the hidden
    // names go, and it learns that a file was being written.
    QTemporaryDir dir;
    QVERIFY(!WholeFile::abandonOpenFiles());
    {
        WholeFile hidden(dir.filePath(QStringLiteral("a.wav")));
        WholeFile nameless(dir.filePath(QStringLiteral("b.wav")));
        QVERIFY(hidden.open(WholeFile::Permissions::OfNewFile, WholeFile::Unfinished::HiddenName));
        QVERIFY(nameless.open(WholeFile::Permissions::OfNewFile));
        QVERIFY(hidden.write("x"));
        QCOMPARE(entries(dir.path()).size(), 1);
        QVERIFY(WholeFile::abandonOpenFiles());
        QCOMPARE(entries(dir.path()), QStringList());
    }
    WholeFile done(dir.filePath(QStringLiteral("c.wav")));
    QVERIFY(done.open(WholeFile::Permissions::OfNewFile, WholeFile::Unfinished::HiddenName));
    QVERIFY(done.commit(WholeFile::Replace::Never));
    QVERIFY(!WholeFile::abandonOpenFiles()); // a finished file is no longer at stake
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("c.wav")});

    // The handler runs in whichever thread takes the signal: it sees the
    // files that other threads write too.
    WholeFile elsewhere(dir.filePath(QStringLiteral("d.wav")));
    bool opened = false;
    std::thread([&] { opened = bool(elsewhere.open(WholeFile::Permissions::OfNewFile, WholeFile::Unfinished::HiddenName)); })
        .join();
    QVERIFY(opened);
    QCOMPARE(entries(dir.path()).size(), 2);
    QVERIFY(WholeFile::abandonOpenFiles());
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("c.wav")});
}

void TestWholeFile::sweep_data()
{
    // What lies beside the target t.wav before a writer opens it, and
    // whether the open removes it.
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<QString>("kind"); // "file", "held", "folder", "link", "another user's"
    QTest::addColumn<bool>("swept");

    const auto nameless = WholeFile::Unfinished::NamelessWherePossible;
    const auto hidden = WholeFile::Unfinished::HiddenName;
    const QString cut = u'.' + kLongName.left(255 - 8) + QStringLiteral(".Ab12Cd");
    for (const auto &[mode, tag] : {std::pair{nameless, "nameless"}, std::pair{hidden, "hidden name"}}) {
        const auto row = [&](const char *what) -> QTestData & { return QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(tag, what))); };
        row("abandoned file swept") << mode << "t.wav" << ".t.wav.Ab12Cd" << "file" << true;
        row("abandoned file of a cut name swept") << mode << kLongName << cut << "file" << true;
        row("file another process holds kept") << mode << "t.wav" << ".t.wav.Ab12Cd" << "held" << false;
    }
    QTest::newRow("another target's kept") << nameless << "t.wav" << ".u.wav.Ab12Cd" << "file" << false;
    QTest::newRow("five letters kept") << nameless << "t.wav" << ".t.wav.Ab12C" << "file" << false;
    QTest::newRow("seven letters kept") << nameless << "t.wav" << ".t.wav.Ab12Cde" << "file" << false;
    QTest::newRow("not a letter kept") << nameless << "t.wav" << ".t.wav.Ab-2Cd" << "file" << false;
    QTest::newRow("no leading dot kept") << nameless << "t.wav" << "t.wav.Ab12Cd" << "file" << false;
    QTest::newRow("folder kept") << nameless << "t.wav" << ".t.wav.Ab12Cd" << "folder" << false;
    QTest::newRow("link kept") << hidden << "t.wav" << ".t.wav.Ab12Cd" << "link" << false;
    QTest::newRow("another user's file kept") << nameless << "t.wav" << ".t.wav.Ab12Cd" << "another user's" << false;
}

void TestWholeFile::sweep()
{
    QFETCH(WholeFile::Unfinished, unfinished);
    QFETCH(QString, target);
    QFETCH(QString, leftover);
    QFETCH(QString, kind);
    QFETCH(bool, swept);

    QTemporaryDir dir;
    const QString left = dir.filePath(leftover);
    const QString behindLink = dir.filePath(QStringLiteral("elsewhere.wav"));
    if (kind == QStringLiteral("folder")) {
        if (!QDir(dir.path()).mkdir(leftover))
            QSKIP("this file system keeps no name that long");
    } else if (kind == QStringLiteral("link")) {
        QVERIFY(writeFile(behindLink, "x"));
        QVERIFY(QFile::link(behindLink, left));
    } else {
        QVERIFY(writeFile(left, "an unfinished rip"));
    }
    if (kind == QStringLiteral("another user's")) {
        if (::geteuid() != 0)
            QSKIP("only root can give a file to another user");
        QCOMPARE(::chown(QFile::encodeName(left).constData(), 65534, 65534), 0);
    }
    std::unique_ptr<LockHolder> holder;
    if (kind == QStringLiteral("held")) {
        holder = std::make_unique<LockHolder>(left);
        QVERIFY(holder->isLocked());
    }
    QVERIFY(writeFile(dir.filePath(target), "old"));

    WholeFile file(dir.filePath(target));
    QVERIFY(file.open(WholeFile::Permissions::OfNewFile, unfinished));
    QCOMPARE(QFileInfo::exists(left) || QFileInfo(left).isSymLink(), !swept);
    QVERIFY(file.write("new"));
    QVERIFY(file.commit(WholeFile::Replace::Target));
    QCOMPARE(readFile(dir.filePath(target)), QByteArray("new"));
    if (kind == QStringLiteral("link"))
        QCOMPARE(readFile(behindLink), QByteArray("x"));
}

void TestWholeFile::twoWritersOfOneTarget_data()
{
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::newRow("nameless") << WholeFile::Unfinished::NamelessWherePossible;
    QTest::newRow("hidden name") << WholeFile::Unfinished::HiddenName;
}

void TestWholeFile::twoWritersOfOneTarget()
{
    // The second writer's sweep leaves the first one's unfinished file
    // alone; each commit replaces the target whole, the last one wins.
    QFETCH(WholeFile::Unfinished, unfinished);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    QVERIFY(writeFile(path, "old"));
    WholeFile first(path);
    WholeFile second(path);
    QVERIFY(first.open(WholeFile::Permissions::OfNewFile, unfinished));
    QVERIFY(first.write("first"));
    QVERIFY(second.open(WholeFile::Permissions::OfNewFile, unfinished));
    QVERIFY(second.write("second"));
    if (unfinished == WholeFile::Unfinished::HiddenName)
        QCOMPARE(hiddenFilesOf(dir.path(), QStringLiteral("t.wav")).size(), 2);
    QVERIFY(first.commit(WholeFile::Replace::Target));
    QCOMPARE(readFile(path), QByteArray("first"));
    QVERIFY(second.commit(WholeFile::Replace::Target));
    QCOMPARE(readFile(path), QByteArray("second"));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("t.wav")});
}

void TestWholeFile::killedWriterLeftoverSwept_data()
{
    QTest::addColumn<WholeFile::Unfinished>("unfinished");
    QTest::addColumn<bool>("atRename"); // else killed while it writes
    QTest::newRow("nameless, killed at the rename") << WholeFile::Unfinished::NamelessWherePossible << true;
    QTest::newRow("hidden name, killed at the rename") << WholeFile::Unfinished::HiddenName << true;
    QTest::newRow("hidden name, killed while writing") << WholeFile::Unfinished::HiddenName << false;
}

void TestWholeFile::killedWriterLeftoverSwept()
{
    // A writer that dies where no handler runs leaves its hidden file; the
    // next writer of the same target removes it.
    QFETCH(WholeFile::Unfinished, unfinished);
    QFETCH(bool, atRename);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("t.wav"));
    QVERIFY(writeFile(path, "old"));

    constexpr int kNoFilter = 77;
    int ready[2];
    QCOMPARE(::pipe(ready), 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (atRename && !dieAtRename())
            ::_exit(kNoFilter);
        WholeFile file(path);
        if (!file.open(WholeFile::Permissions::OfNewFile, unfinished) || !file.write(QByteArray(300 * 1024, 'a')))
            ::_exit(1);
        if (atRename) {
            file.commit(WholeFile::Replace::Target);
        } else if (file.sync() && ::write(ready[1], "1", 1) == 1) {
            ::pause();
        }
        ::_exit(1);
    }
    ::close(ready[1]);
    if (!atRename) {
        const bool written = readyOnPipe(ready[0]);
        ::kill(child, SIGKILL);
        QVERIFY(written);
    }
    ::close(ready[0]);
    const int status = waitBounded(child);
    if (status == -1)
        QFAIL("the writer did not end");
    if (WIFEXITED(status) && WEXITSTATUS(status) == kNoFilter)
        QSKIP("this system lets no process filter its own calls");
    QVERIFY2(WIFSIGNALED(status), "the writer was not killed");

    QCOMPARE(readFile(path), QByteArray("old"));
    const QStringList left = hiddenFilesOf(dir.path(), QStringLiteral("t.wav"));
    QCOMPARE(left.size(), 1);
    if (atRename)
        QCOMPARE(QFileInfo(dir.filePath(left.first())).size(), 300 * 1024);

    WholeFile next(path);
    QVERIFY(next.open(WholeFile::Permissions::OfNewFile, unfinished));
    QVERIFY(next.write("new"));
    QVERIFY(next.commit(WholeFile::Replace::Target));
    QCOMPARE(entries(dir.path()), QStringList{QStringLiteral("t.wav")});
    QCOMPARE(readFile(path), QByteArray("new"));
}

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"

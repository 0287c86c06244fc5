// The stop-signal entry points, each in a child process of its own that
// waits in a read when the signal comes: a flag that the read goes on past
// or is broken off by, the end-now that drops an unfinished file, and a
// signal ignored from the start that stays ignored.
#include "platform/system/stopsignals.h"
#include "platform/system/wholefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

enum class Entry {
    FlagResume,    // flagStopSignals(Resume)
    FlagBreakOff,  // flagStopSignals(BreakOff)
    FlagSigintOnly, // flagSignals({SIGINT}, BreakOff)
    EndNow,        // endOnStopSignals
};

// What the child's read came to, as its exit status; plus kSeen when the
// flag holds the signal sent.
enum ReadOutcome { GotByte = 1, Interrupted = 2, OtherError = 3 };
constexpr int kSeen = 10;

const char kFileLost[] = "file lost\n";
const char kNothingLost[] = "nothing lost\n";

void install(Entry entry)
{
    switch (entry) {
    case Entry::FlagResume:
        platform::flagStopSignals(platform::CallsOnSignal::Resume);
        break;
    case Entry::FlagBreakOff:
        platform::flagStopSignals(platform::CallsOnSignal::BreakOff);
        break;
    case Entry::FlagSigintOnly:
        platform::flagSignals({SIGINT}, platform::CallsOnSignal::BreakOff);
        break;
    case Entry::EndNow:
        platform::endOnStopSignals(kFileLost, kNothingLost);
        break;
    }
}

// The process state letter of /proc/<pid>/stat; 0 when unreadable.
char processState(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && end + 2 < line.size() ? line.at(end + 2) : 0;
}

// Whether the signal waits for delivery to the process: in its own set of
// pending signals or its thread group's (/proc/<pid>/status).
bool signalPending(pid_t pid, int signal)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const quint64 bit = quint64(1) << (signal - 1);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if ((line.startsWith("SigPnd:") || line.startsWith("ShdPnd:")) && (line.mid(7).trimmed().toULongLong(nullptr, 16) & bit))
            return true;
    }
    return false;
}

bool waitFor(const std::function<bool()> &done)
{
    for (int i = 0; i < 500; ++i) { // 5 s
        if (done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestStopSignals : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void entryPoints_data();
    void entryPoints();
};

void TestStopSignals::initTestCase()
{
    // A write to a child that has ended already fails instead.
    ::signal(SIGPIPE, SIG_IGN);
}

void TestStopSignals::entryPoints_data()
{
    QTest::addColumn<Entry>("entry");
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("ignoredAtStart");
    QTest::addColumn<bool>("fileBeingWritten");
    QTest::addColumn<int>("killedBy"); // 0: the child exits
    QTest::addColumn<int>("exitStatus");
    QTest::addColumn<QByteArray>("message");

    const auto resume = Entry::FlagResume;
    const auto breakOff = Entry::FlagBreakOff;
    const auto sigintOnly = Entry::FlagSigintOnly;
    const auto endNow = Entry::EndNow;
    QTest::newRow("flag, read resumed") << resume << int(SIGTERM) << false << false << 0 << kSeen + GotByte << QByteArray();
    QTest::newRow("flag, read broken off") << breakOff << int(SIGINT) << false << false << 0 << kSeen + Interrupted
                                           << QByteArray();
    QTest::newRow("flag, window closed") << breakOff << int(SIGHUP) << false << false << 0 << kSeen + Interrupted
                                         << QByteArray();
    QTest::newRow("flag, ignored at start") << resume << int(SIGHUP) << true << false << 0 << int(GotByte) << QByteArray();
    QTest::newRow("flag, SIGPIPE ignored") << resume << int(SIGPIPE) << false << false << 0 << int(GotByte)
                                           << QByteArray();
    QTest::newRow("SIGINT only, CTRL-C") << sigintOnly << int(SIGINT) << false << false << 0 << kSeen + Interrupted
                                         << QByteArray();
    QTest::newRow("SIGINT only, ignored at start") << sigintOnly << int(SIGINT) << true << false << 0 << int(GotByte)
                                                   << QByteArray();
    QTest::newRow("SIGINT only, kill keeps its default") << sigintOnly << int(SIGTERM) << false << false << int(SIGTERM)
                                                         << 0 << QByteArray();
    QTest::newRow("SIGINT only, SIGPIPE keeps its default") << sigintOnly << int(SIGPIPE) << false << false
                                                            << int(SIGPIPE) << 0 << QByteArray();
    QTest::newRow("end now, a file being written") << endNow << int(SIGTERM) << false << true << 0 << 128 + SIGTERM
                                                   << QByteArray(kFileLost);
    QTest::newRow("end now, nothing being written") << endNow << int(SIGQUIT) << false << false << 0 << 128 + SIGQUIT
                                                    << QByteArray(kNothingLost);
    QTest::newRow("end now, ignored at start") << endNow << int(SIGHUP) << true << true << 0 << int(GotByte)
                                               << QByteArray();
}

void TestStopSignals::entryPoints()
{
    QFETCH(Entry, entry);
    QFETCH(int, signal);
    QFETCH(bool, ignoredAtStart);
    QFETCH(bool, fileBeingWritten);
    QFETCH(int, killedBy);
    QFETCH(int, exitStatus);
    QFETCH(QByteArray, message);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("out")));
    const QString outFolder = dir.filePath(QStringLiteral("out"));
    const QByteArray errPath = QFile::encodeName(dir.filePath(QStringLiteral("stderr")));
    const int errFd = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    QVERIFY(errFd >= 0);
    // Begun here, so that the child, a copy of this process, has it on its
    // list of unfinished files without work of its own after the fork.
    platform::WholeFile file(outFolder + QStringLiteral("/track.wav"));
    if (fileBeingWritten) {
        QVERIFY(file.open(platform::WholeFile::Permissions::OfNewFile, platform::WholeFile::Unfinished::HiddenName));
        QCOMPARE(entries(outFolder).size(), 1);
    }
    int ready[2];
    int data[2];
    QCOMPARE(::pipe2(ready, O_CLOEXEC), 0);
    QCOMPARE(::pipe2(data, O_CLOEXEC), 0);

    const pid_t pid = ::fork();
    QVERIFY(pid >= 0);
    if (pid == 0) {
        ::dup2(errFd, STDERR_FILENO);
        ::close(data[1]);
        ::signal(signal, ignoredAtStart ? SIG_IGN : SIG_DFL);
        install(entry);
        [[maybe_unused]] const ssize_t told = ::write(ready[1], "r", 1);
        char byte;
        const ssize_t n = ::read(data[0], &byte, 1);
        const int outcome = n == 1 ? GotByte : (n < 0 && errno == EINTR ? Interrupted : OtherError);
        ::_exit(outcome + (platform::stopSignalSeen() == signal ? kSeen : 0));
    }
    ::close(errFd);
    ::close(ready[1]);
    ::close(data[0]);
    const auto cleanUp = [&] {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        ::close(ready[0]);
        ::close(data[1]);
    };

    pollfd waiting{ready[0], POLLIN, 0};
    char byte;
    if (::poll(&waiting, 1, 5000) != 1 || ::read(ready[0], &byte, 1) != 1) {
        cleanUp();
        QFAIL("the child did not get ready");
    }
    // Asleep: in its read, the only call left that can wait.
    if (!waitFor([&] { return processState(pid) == 'S'; })) {
        cleanUp();
        QFAIL("the child did not reach its read");
    }
    QCOMPARE(::kill(pid, signal), 0);
    // Handled: the child ended, or is back in a read that resumed, the
    // signal no longer pending. Only then comes the byte that such a read gets.
    if (!waitFor([&] {
            const char state = processState(pid);
            return state == 'Z' || state == 0 || (state == 'S' && !signalPending(pid, signal));
        })) {
        cleanUp();
        QFAIL("the child did not take the signal");
    }
    [[maybe_unused]] const ssize_t sent = ::write(data[1], "x", 1);
    int status = 0;
    if (!waitFor([&] { return ::waitpid(pid, &status, WNOHANG) == pid; })) {
        cleanUp();
        QFAIL("the child did not end");
    }
    ::close(ready[0]);
    ::close(data[1]);

    if (killedBy != 0) {
        QVERIFY2(WIFSIGNALED(status), qPrintable(QStringLiteral("status %1").arg(status)));
        QCOMPARE(WTERMSIG(status), killedBy);
    } else {
        QVERIFY2(WIFEXITED(status), qPrintable(QStringLiteral("status %1").arg(status)));
        QCOMPARE(WEXITSTATUS(status), exitStatus);
    }
    QFile err(QFile::decodeName(errPath));
    QVERIFY(err.open(QIODevice::ReadOnly));
    QCOMPARE(err.readAll(), message);
    // The child's end-now dropped the unfinished file; one that ignored the
    // signal left it to this process, which drops it now.
    if (entry == Entry::EndNow && fileBeingWritten && !ignoredAtStart)
        QCOMPARE(entries(outFolder), QStringList());
    file.discard();
    QCOMPARE(entries(outFolder), QStringList());
}

QTEST_GUILESS_MAIN(TestStopSignals)
#include "tst_stopsignals.moc"

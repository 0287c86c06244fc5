// Run-and-wait over the real command processor: the end of a run is
// reported from the console's end descriptor, windowless and in a window
// (a stand-in terminal), a RunAndWait destroyed in the middle of a run goes
// at once and leaves no thread or descriptor behind, and where the system
// has no pidfd_open (a filter of system calls says ENOSYS) the console is
// asked at an interval as before.
#include "ripstation/runandwait.h"

#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>

#include <linux/seccomp.h>
#include <sys/syscall.h>

namespace {

// How a console is shown in a test row.
enum class Console {
    Windowless,
    WindowKeepsProcess,  // the terminal runs the processor itself
    WindowHandedOn,      // the terminal starts it and returns at once
};

QByteArray terminalScript(Console console)
{
    return console == Console::WindowKeepsProcess ? QByteArray("exec \"$@\"") : QByteArray("\"$@\" &\nexit 0");
}

int entriesIn(const char *folder)
{
    return int(QDir(QString::fromLatin1(folder)).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
}

// Threads of ours that the console's end watch started.
int endWatchThreads()
{
    int count = 0;
    for (const QString &task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(QStringLiteral("/proc/self/task/%1/comm").arg(task));
        if (comm.open(QIODevice::ReadOnly) && comm.readAll().trimmed() == platform::kEndWatchThreadName)
            ++count;
    }
    return count;
}

} // namespace

Q_DECLARE_METATYPE(Console)

class TestRunAndWait : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void endIsReported_data();
    void endIsReported();
    void destroyedDuringTheRun_data();
    void destroyedDuringTheRun();
    void withoutPidfdTheConsoleIsAsked_data();
    void withoutPidfdTheConsoleIsAsked();

private:
    void useConsole(Console console);
    // A batch file whose one line writes ready and waits until release exists.
    platform::ConsoleTask waitingTask();
    void release() { QFile(m_release).open(QIODevice::WriteOnly); }

    std::unique_ptr<TestHome> m_home;
    QString m_ready;
    QString m_release;
};

void TestRunAndWait::init()
{
    qputenv("RIPSTATION_CONSOLE", "none");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/tools")));
    QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/waitfile"),
                        m_home->driveC() + QStringLiteral("/tools/waitfile.exe")));
    m_ready = m_home->path() + QStringLiteral("/ready");
    m_release = m_home->path() + QStringLiteral("/release");
}

void TestRunAndWait::cleanup()
{
    // A run left going ends once released; the helper looks every 10 ms.
    release();
    QTest::qWait(100);
    qputenv("RIPSTATION_CONSOLE", "none");
    qunsetenv("RIPSTATION_TERMINAL");
    m_home.reset();
}

void TestRunAndWait::useConsole(Console console)
{
    if (console == Console::Windowless)
        return;
    const QString terminal = m_home->path() + QStringLiteral("/terminal.sh");
    QFile file(terminal);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + terminalScript(console) + '\n');
    file.close();
    QVERIFY(QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qunsetenv("RIPSTATION_CONSOLE");
    qputenv("RIPSTATION_TERMINAL", QFile::encodeName(terminal));
}

platform::ConsoleTask TestRunAndWait::waitingTask()
{
    const QString batch = m_home->writeFile(QStringLiteral("windows/temp/job.bat"),
                                            "c:\\tools\\waitfile " + QFile::encodeName(m_ready) + ' '
                                                + QFile::encodeName(m_release) + "\r\n");
    return platform::ConsoleTask::batchFile(batch);
}

void TestRunAndWait::endIsReported_data()
{
    QTest::addColumn<Console>("console");
    QTest::newRow("no window") << Console::Windowless;
    QTest::newRow("terminal keeps its process") << Console::WindowKeepsProcess;
    QTest::newRow("terminal hands the window on") << Console::WindowHandedOn;
}

void TestRunAndWait::endIsReported()
{
    QFETCH(Console, console);
    useConsole(console);
    RunAndWait runAndWait;
    QSignalSpy ended(&runAndWait, &RunAndWait::ended);
    const platform::Status started = runAndWait.start(waitingTask());
    QVERIFY2(started, qPrintable(started.error()));
    QVERIFY(runAndWait.isWatchingEnd());

    // Not before the batch's line has ended, though the terminal may have.
    QTRY_VERIFY(QFile::exists(m_ready) || !ended.isEmpty());
    QTest::qWait(200);
    QVERIFY2(ended.isEmpty(), ended.isEmpty() ? "" : qPrintable(ended.first().at(0).toString()));
    QVERIFY(runAndWait.isRunning());

    release();
    QTRY_COMPARE(ended.size(), 1);
    QCOMPARE(ended.first().at(0).toString(), QString());
    QVERIFY(!runAndWait.isRunning());
    QCOMPARE(runAndWait.lineStatuses().value(1), (platform::LineStatus{platform::LineStatus::Exited, 0}));
    QCOMPARE(endWatchThreads(), 0);
}

void TestRunAndWait::destroyedDuringTheRun_data()
{
    endIsReported_data();
}

void TestRunAndWait::destroyedDuringTheRun()
{
    QFETCH(Console, console);
    useConsole(console);
    const int descriptorsBefore = entriesIn("/proc/self/fd");
    auto runAndWait = std::make_unique<RunAndWait>();
    QVERIFY(runAndWait->start(waitingTask()));
    QTRY_VERIFY(QFile::exists(m_ready));
    // In a window the watch now waits on the processor's lock.
    QTRY_COMPARE(endWatchThreads(), console == Console::Windowless ? 0 : 1);

    runAndWait.reset(); // returns at once: a hang here is the test's timeout
    QCOMPARE(endWatchThreads(), 0);
    QCOMPARE(entriesIn("/proc/self/fd"), descriptorsBefore);
}

void TestRunAndWait::withoutPidfdTheConsoleIsAsked_data()
{
    QTest::addColumn<Console>("console");
    QTest::newRow("no window") << Console::Windowless;
    QTest::newRow("in a window") << Console::WindowKeepsProcess;
}

void TestRunAndWait::withoutPidfdTheConsoleIsAsked()
{
    QFETCH(Console, console);
    useConsole(console);
    release(); // the batch's line ends as soon as it runs
    const platform::ConsoleTask task = waitingTask();

    // On a thread of its own, whose system calls alone (and its children's)
    // are filtered, as a filter cannot be taken back.
    QString filterError;
    bool watching = true;
    QString startError;
    QList<QString> endings;
    std::unique_ptr<QThread> thread(QThread::create([&] {
        const sock_filter noPidfd[] = {
            BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, __NR_pidfd_open, 0, 1),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
            BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        };
        if (!writefaults::filterSystemCalls(noPidfd, std::size(noPidfd))) {
            filterError = QString::fromLocal8Bit(std::strerror(errno));
            return;
        }
        QEventLoop loop;
        RunAndWait runAndWait;
        QObject::connect(&runAndWait, &RunAndWait::ended, &loop, [&](const QString &error) {
            endings.append(error);
            loop.quit();
        });
        if (const platform::Status started = runAndWait.start(task); !started) {
            startError = started.error();
            return;
        }
        watching = runAndWait.isWatchingEnd();
        QTimer::singleShot(30000, &loop, &QEventLoop::quit); // a run that never ends fails below
        loop.exec();
    }));
    thread->start();
    QVERIFY(thread->wait(QDeadlineTimer(60000)));
    if (!filterError.isEmpty())
        QSKIP(qPrintable(QStringLiteral("no filter of system calls can be installed here: %1").arg(filterError)));
    QVERIFY2(startError.isEmpty(), qPrintable(startError));
    QVERIFY(!watching);
    QCOMPARE(endings, QList<QString>{QString()});
}

QTEST_GUILESS_MAIN(TestRunAndWait)
#include "tst_runandwait.moc"

// Starting a program for the console: what the child starts with (signals,
// session, folder, standard input) and the reason a start failed.
#include "platform/system/spawn.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// Waits for the child, at most ten seconds; -1 when it did not end.
int waitForChild(pid_t pid)
{
    for (int i = 0; i < 1000; ++i) {
        int status = 0;
        const pid_t reaped = waitpid(pid, &status, WNOHANG);
        if (reaped == pid)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (reaped < 0 && errno != EINTR)
            return -1;
        QTest::qWait(10);
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
}

// The value of a "Name:\tvalue" line of /proc/<pid>/status text.
QByteArray statusField(const QByteArray &status, const QByteArray &name)
{
    for (const QByteArray &line : status.split('\n')) {
        if (line.startsWith(name + ':'))
            return line.mid(name.size() + 1).trimmed();
    }
    return {};
}

} // namespace

class TestSpawn : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void childStartsClean_data();
    void childStartsClean();
    void failedStartGivesTheReason_data();
    void failedStartGivesTheReason();
};

void TestSpawn::childStartsClean_data()
{
    QTest::addColumn<bool>("newSession");
    QTest::addColumn<bool>("nullInput");
    QTest::newRow("as the processor runs a program") << false << false;
    QTest::newRow("as a console window is opened") << true << true;
}

void TestSpawn::childStartsClean()
{
    QFETCH(bool, newSession);
    QFETCH(bool, nullInput);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString report = folder.filePath(QStringLiteral("report"));

    // The child must not inherit what we have set for ourselves.
    sigset_t usr1, previousMask;
    sigemptyset(&usr1);
    sigaddset(&usr1, SIGUSR1);
    QCOMPARE(sigprocmask(SIG_BLOCK, &usr1, &previousMask), 0);
    const auto previousPipe = signal(SIGPIPE, SIG_IGN);

    platform::SpawnRequest request;
    request.program = "/bin/sh";
    request.argv = {"sh", "-c",
                    "readlink /proc/self/fd/0 > \"$1\"; pwd >> \"$1\"; exec cat /proc/self/stat /proc/self/status >> \"$1\"",
                    "sh", QFile::encodeName(report)};
    request.workingDir = QFile::encodeName(folder.path());
    request.newSession = newSession;
    request.nullInput = nullInput;
    const platform::Result<pid_t> pid = platform::spawnProcess(request);

    signal(SIGPIPE, previousPipe);
    sigprocmask(SIG_SETMASK, &previousMask, nullptr);
    QVERIFY2(pid, qPrintable(pid.error()));
    QCOMPARE(waitForChild(pid.value()), 0);

    QFile file(report);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    QVERIFY(lines.size() > 3);
    const QByteArray ourInput = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/0")).toLocal8Bit();
    QCOMPARE(lines.at(0), nullInput ? QByteArray("/dev/null") : ourInput);
    QCOMPARE(QString::fromLocal8Bit(lines.at(1)), folder.path());

    const QByteArray stat = lines.at(2);
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' '); // state ppid pgrp session
    QCOMPARE(fields.at(3) == QByteArray::number(qint64(pid.value())), newSession);

    const QByteArray status = lines.mid(3).join('\n');
    QCOMPARE(statusField(status, "SigBlk").toULongLong(nullptr, 16), 0ull);
    QCOMPARE(statusField(status, "SigIgn").toULongLong(nullptr, 16) & (1ull << (SIGPIPE - 1)), 0ull);
}

void TestSpawn::failedStartGivesTheReason_data()
{
    QTest::addColumn<QByteArray>("program"); // relative to a fresh folder; "plain" has no execute bit
    QTest::addColumn<QByteArray>("workingDir");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no such program") << QByteArray("missing") << QByteArray() << "No such file or directory";
    QTest::newRow("not executable") << QByteArray("plain") << QByteArray() << "Permission denied";
    QTest::newRow("no such folder") << QByteArray("/bin/true") << QByteArray("missing") << "No such file or directory";
}

void TestSpawn::failedStartGivesTheReason()
{
    QFETCH(QByteArray, program);
    QFETCH(QByteArray, workingDir);
    QFETCH(QString, reason);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QByteArray base = QFile::encodeName(folder.path()) + '/';
    QFile plain(folder.filePath(QStringLiteral("plain")));
    QVERIFY(plain.open(QIODevice::WriteOnly));
    plain.write("#!/bin/sh\n");
    plain.close();

    platform::SpawnRequest request;
    request.program = program.startsWith('/') ? program : base + program;
    request.argv = {request.program};
    if (!workingDir.isEmpty())
        request.workingDir = base + workingDir;
    const platform::Result<pid_t> pid = platform::spawnProcess(request);
    QVERIFY(!pid);
    QCOMPARE(pid.error(), reason);
    QCOMPARE(waitpid(-1, nullptr, WNOHANG), -1); // no child left behind
    QCOMPARE(errno, ECHILD);
}

QTEST_GUILESS_MAIN(TestSpawn)
#include "tst_spawn.moc"

// Launching a batch file in a console and learning when the run has ended:
// windowless, in terminals that keep their process and in ones that hand
// the window on and return at once, and when the window cannot open; and
// launching one without waiting for it; the CD-ROM drive of the run handed
// through the processor to its programs.
#include "platform/dos/console.h"
#include "tests/support/piperelease.h"
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>

#include <csignal>

#include <sys/stat.h>

class TestConsole : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void windowlessRunEndsWithTheBatch();
    void runEndsWhenTheProcessorEnds_data();
    void runEndsWhenTheProcessorEnds();
    void runTellsHowEachLineEnded_data();
    void runTellsHowEachLineEnded();
    void lineStatusRecordsReadBack_data();
    void lineStatusRecordsReadBack();
    void windowThatCannotOpen_data();
    void windowThatCannotOpen();
    void terminalOutlivingTheRunIsReaped();
    void startedConsoleRunsOnItsOwn_data();
    void startedConsoleRunsOnItsOwn();
    void cdDriveReachesThePrograms_data();
    void cdDriveReachesThePrograms();
    void cdDriveNames_data();
    void cdDriveNames();
    void processorArgumentsCarryTheDrive();
    void terminalCommandLine();
    void terminalFileThatIsAPipeIsPassedOver();
    void titleCarriesNoControlCharacters_data();
    void titleCarriesNoControlCharacters();
    void titleIsCutToItsLength();

private:
    // A batch file that runs the wait helper: it writes its current folder
    // into ready and waits until release exists.
    QString writeWaitingBatch();
    QString writeTerminal(const QByteArray &script);
    QString writeInHome(const QString &name, const QByteArray &content);
    void useWindows(const QString &terminal);

    std::unique_ptr<TestHome> m_home;
    QString m_work;
    QString m_ready;
    QString m_release;
};

void TestConsole::init()
{
    qputenv("RIPSTATION_CONSOLE", "none");
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_work = m_home->driveC() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/tools")));
    QVERIFY(QFile::link(QCoreApplication::applicationDirPath() + QStringLiteral("/waitfile"),
                        m_home->driveC() + QStringLiteral("/tools/waitfile.exe")));
    m_ready = m_home->path() + QStringLiteral("/ready");
    m_release = m_home->path() + QStringLiteral("/release");
}

void TestConsole::cleanup()
{
    // Lets a helper still waiting (its processor killed) go before its
    // folder goes; it looks every 10 ms.
    if (QFile(m_release).open(QIODevice::WriteOnly))
        QTest::qWait(100);
    qputenv("RIPSTATION_CONSOLE", "none");
    qunsetenv("RIPSTATION_TERMINAL");
    m_home.reset();
}

QString TestConsole::writeWaitingBatch()
{
    const QString path = m_home->writeFile(QStringLiteral("windows/temp/job.bat"),
                                           "c:\\tools\\waitfile " + QFile::encodeName(m_ready) + ' '
                                               + QFile::encodeName(m_release) + "\r\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString TestConsole::writeTerminal(const QByteArray &script)
{
    const QString path = writeInHome(QStringLiteral("terminal.sh"), "#!/bin/sh\n" + script + '\n');
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A file in the platform home itself, beside drive_c.
QString TestConsole::writeInHome(const QString &name, const QByteArray &content)
{
    const QString path = m_home->path() + u'/' + name;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

void TestConsole::useWindows(const QString &terminal)
{
    qunsetenv("RIPSTATION_CONSOLE");
    qputenv("RIPSTATION_TERMINAL", QFile::encodeName(terminal));
}

void TestConsole::windowlessRunEndsWithTheBatch()
{
    auto run = platform::runInConsole(platform::ConsoleTask::batchFile(writeWaitingBatch()), m_work);
    QVERIFY2(run, qPrintable(run.error()));
    QTRY_VERIFY(QFile::exists(m_ready));
    QFile ready(m_ready);
    QVERIFY(ready.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(ready.readAll()), QDir(m_work).canonicalPath());
    QTest::qWait(200);
    QVERIFY(!run.value()->hasEnded());
    QFile(m_release).open(QIODevice::WriteOnly);
    QTRY_VERIFY(run.value()->hasEnded());
    QCOMPARE(run.value()->error(), QString());
}

void TestConsole::runEndsWhenTheProcessorEnds_data()
{
    QTest::addColumn<QByteArray>("terminal");
    QTest::addColumn<bool>("killWindow");

    // The processor waits for Enter at the end; its input is /dev/null here,
    // which reads as the window's input gone.
    QTest::newRow("terminal keeps its process") << QByteArray("exec \"$@\"") << false;
    QTest::newRow("terminal hands the window on and returns")
        << QByteArray("\"$@\" & echo $! > \"$RIPSTATION_HOME/processor.pid\"\nexit 0") << false;
    QTest::newRow("terminal returns well before the processor starts")
        << QByteArray("(sleep 1; exec \"$@\") & exit 0") << false;
    QTest::newRow("window killed")
        << QByteArray("\"$@\" & echo $! > \"$RIPSTATION_HOME/processor.pid\"\nexit 0") << true;
}

void TestConsole::runEndsWhenTheProcessorEnds()
{
    QFETCH(QByteArray, terminal);
    QFETCH(bool, killWindow);

    useWindows(writeTerminal(terminal));
    auto run = platform::runInConsole(platform::ConsoleTask::batchFile(writeWaitingBatch()), m_work);
    QVERIFY2(run, qPrintable(run.error()));
    // Asked all along, as the caller does: the run must not look ended before
    // the processor has taken its lock.
    QTRY_VERIFY(QFile::exists(m_ready) || run.value()->hasEnded());
    QVERIFY2(!run.value()->hasEnded(), qPrintable(run.value()->error()));
    // Well past the terminal's own end where it returned at once.
    QTest::qWait(300);
    QVERIFY(!run.value()->hasEnded());

    if (killWindow) {
        QFile pidFile(m_home->path() + QStringLiteral("/processor.pid"));
        QVERIFY(pidFile.open(QIODevice::ReadOnly));
        const pid_t processor = pidFile.readAll().trimmed().toInt();
        QVERIFY(processor > 0);
        QCOMPARE(::kill(processor, SIGKILL), 0);
    } else {
        QFile(m_release).open(QIODevice::WriteOnly);
    }
    QTRY_VERIFY(run.value()->hasEnded());
    QCOMPARE(run.value()->error(), QString());
}

void TestConsole::runTellsHowEachLineEnded_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::newRow("no window") << false;
    QTest::newRow("in a window") << true;
}

void TestConsole::runTellsHowEachLineEnded()
{
    QFETCH(bool, inWindow);
    if (inWindow)
        useWindows(writeTerminal("exec \"$@\""));
    const QString batch = writeWaitingBatch();
    {
        QFile file(batch);
        QVERIFY(file.open(QIODevice::Append));
        file.write("\r\nnosuchprogram\r\n");
    }
    QFile(m_release).open(QIODevice::WriteOnly);
    auto run = platform::runInConsole(platform::ConsoleTask::batchFile(batch), m_work);
    QVERIFY2(run, qPrintable(run.error()));
    QTRY_VERIFY(run.value()->hasEnded());
    QCOMPARE(run.value()->error(), QString());
    using platform::LineStatus;
    QCOMPARE(run.value()->lineStatuses(),
             (QMap<qsizetype, LineStatus>{{1, {LineStatus::Exited, 0}}, {3, {LineStatus::NotFound}}}));
}

void TestConsole::lineStatusRecordsReadBack_data()
{
    using platform::LineStatus;
    using Statuses = QMap<qsizetype, LineStatus>;
    QTest::addColumn<QByteArray>("records");
    QTest::addColumn<Statuses>("statuses");

    QByteArray written;
    const Statuses each{{1, {LineStatus::Exited, 0}},
                        {2, {LineStatus::Exited, 137}},
                        {4, {LineStatus::NotFound}},
                        {5, {LineStatus::NotStarted}},
                        {30, {LineStatus::Refused}}};
    for (auto it = each.cbegin(); it != each.cend(); ++it)
        written += platform::lineStatusRecord(it.key(), it.value());
    QTest::newRow("as written") << written << each;
    QTest::newRow("nothing recorded") << QByteArray() << Statuses{};
    QTest::newRow("a record cut short is left out") << QByteArray("1 0\n2 1") << Statuses{{1, {LineStatus::Exited, 0}}};
    QTest::newRow("what does not parse is left out")
        << QByteArray("0 0\n-1 0\n+3 0\n4 +0\n5 -2\n6 maybe\n7\n8 0 0\nx 0\n9 0\n")
        << Statuses{{9, {LineStatus::Exited, 0}}};
    QTest::newRow("a line recorded twice counts as neither")
        << QByteArray("1 1\n1 0\n2 0\n") << Statuses{{2, {LineStatus::Exited, 0}}};
}

void TestConsole::lineStatusRecordsReadBack()
{
    using Statuses = QMap<qsizetype, platform::LineStatus>;
    QFETCH(QByteArray, records);
    QFETCH(Statuses, statuses);
    QCOMPARE(platform::parseLineStatuses(records), statuses);
}

void TestConsole::windowThatCannotOpen_data()
{
    QTest::addColumn<QByteArray>("terminal"); // empty: no such program
    QTest::addColumn<QString>("message");

    QTest::newRow("no such terminal") << QByteArray() << QStringLiteral("was not found");
    QTest::newRow("terminal fails") << QByteArray("exit 3") << QStringLiteral("ended with status 3");
    QTest::newRow("terminal returns, no processor") << QByteArray("exit 0") << QStringLiteral("had not started");
}

void TestConsole::windowThatCannotOpen()
{
    QFETCH(QByteArray, terminal);
    QFETCH(QString, message);

    const QString program = terminal.isEmpty() ? m_home->path() + QStringLiteral("/no-terminal") : writeTerminal(terminal);
    useWindows(program);
    auto run = platform::runInConsole(platform::ConsoleTask::batchFile(writeWaitingBatch()), m_work);
    if (terminal.isEmpty()) {
        QVERIFY(!run);
        QVERIFY2(run.error().contains(program) && run.error().contains(message), qPrintable(run.error()));
        return;
    }
    QVERIFY2(run, qPrintable(run.error()));
    run.value()->setStartupTimeout(std::chrono::milliseconds(300));
    QTRY_VERIFY(run.value()->hasEnded());
    QVERIFY2(run.value()->error().contains(message), qPrintable(run.value()->error()));
    QVERIFY(!QFile::exists(m_ready));
}

void TestConsole::terminalOutlivingTheRunIsReaped()
{
    // Named by a path relative to our folder, not the console's; it writes
    // its process id and, once the processor has ended, stays until the file
    // "go" exists (at most a minute).
    writeTerminal("echo $$ > \"$RIPSTATION_HOME/terminal.pid\"\n\"$@\"\n"
                  "for i in $(seq 600); do [ -e \"$RIPSTATION_HOME/go\" ] && exit 0; sleep 0.1; done");
    const QString ourFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_home->path()));
    useWindows(QStringLiteral("./terminal.sh"));
    auto run = platform::runInConsole(platform::ConsoleTask::batchFile(writeWaitingBatch()), m_work);
    QDir::setCurrent(ourFolder);
    QVERIFY2(run, qPrintable(run.error()));
    QTRY_VERIFY(QFile::exists(m_ready));
    QFile(m_release).open(QIODevice::WriteOnly);
    QTRY_VERIFY(run.value()->hasEnded());
    QCOMPARE(run.value()->error(), QString());

    QFile pidFile(m_home->path() + QStringLiteral("/terminal.pid"));
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const QString terminalProcess = QStringLiteral("/proc/") + QString::fromLatin1(pidFile.readAll().trimmed());
    QVERIFY(QFile::exists(terminalProcess)); // still there when the run ended
    run.value().reset();
    QFile(m_home->path() + QStringLiteral("/go")).open(QIODevice::WriteOnly);
    QTRY_VERIFY(!QFile::exists(terminalProcess)); // gone, not left a zombie
}

void TestConsole::startedConsoleRunsOnItsOwn_data()
{
    QTest::addColumn<QByteArray>("terminal"); // empty: no window
    QTest::addColumn<QString>("folder");      // under drive_c
    QTest::addColumn<QString>("message");     // empty: started

    QTest::newRow("no window") << QByteArray() << "work" << QString();
    QTest::newRow("in a window") << QByteArray("exec \"$@\"") << "work" << QString();
    QTest::newRow("no such folder") << QByteArray() << "missing" << QStringLiteral("/drive_c/missing for the console does not exist.");
    QTest::newRow("no such terminal") << QByteArray("-") << "work" << QStringLiteral("was not found");
}

void TestConsole::startedConsoleRunsOnItsOwn()
{
    QFETCH(QByteArray, terminal);
    QFETCH(QString, folder);
    QFETCH(QString, message);
    if (terminal == "-")
        useWindows(m_home->path() + QStringLiteral("/no-terminal"));
    else if (!terminal.isEmpty())
        useWindows(writeTerminal(terminal));

    const platform::Status started = platform::startInConsole(platform::ConsoleTask::batchFile(writeWaitingBatch()),
                                                              m_home->driveC() + u'/' + folder);
    if (!message.isEmpty()) {
        QVERIFY(!started);
        QVERIFY2(started.error().contains(message), qPrintable(started.error()));
        return;
    }
    QVERIFY2(started, qPrintable(started.error()));
    // Back at once, the batch still waiting for its release.
    QTRY_VERIFY(QFile::exists(m_ready));
    QFile ready(m_ready);
    QVERIFY(ready.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromLocal8Bit(ready.readAll()), QDir(m_work).canonicalPath());
}

void TestConsole::cdDriveReachesThePrograms_data()
{
    QTest::addColumn<bool>("inWindow");
    QTest::addColumn<QString>("cdDrive");
    QTest::addColumn<QString>("told"); // what the batch's program finds in RIPSTATION_CD_DRIVE

    QTest::newRow("no window") << false << "e:" << "e:";
    QTest::newRow("in a window") << true << "e:" << "e:";
    QTest::newRow("in capitals") << false << "E:" << "e:";
    QTest::newRow("none chosen") << false << "" << "unset";
}

void TestConsole::cdDriveReachesThePrograms()
{
    QFETCH(bool, inWindow);
    QFETCH(QString, cdDrive);
    QFETCH(QString, told);
    qunsetenv("RIPSTATION_CD_DRIVE");
    // A terminal that starts the processor with an environment of its own,
    // as one whose server starts the windows: only the processor's
    // arguments come through.
    if (inWindow)
        useWindows(writeTerminal("exec env -i PATH=\"$PATH\" RIPSTATION_HOME=\"$RIPSTATION_HOME\" \"$@\""));
    const QString toldFile = m_home->path() + QStringLiteral("/told");
    const QString batch = m_home->writeFile(
        QStringLiteral("windows/temp/job.bat"),
        "sh -c \"printf %s ${RIPSTATION_CD_DRIVE-unset} > " + QFile::encodeName(toldFile) + "\"\r\n");
    QVERIFY(QFile::setPermissions(batch, QFile::ReadOwner | QFile::WriteOwner));

    platform::ConsoleTask task = platform::ConsoleTask::batchFile(batch);
    task.cdDrive = cdDrive;
    auto run = platform::runInConsole(task, m_work);
    QVERIFY2(run, qPrintable(run.error()));
    QTRY_VERIFY(run.value()->hasEnded());
    QCOMPARE(run.value()->error(), QString());
    QFile file(toldFile);
    QVERIFY2(file.open(QIODevice::ReadOnly), "the batch line did not run");
    QCOMPARE(QString::fromLocal8Bit(file.readAll()), told);
}

void TestConsole::cdDriveNames_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name"); // empty: refused

    QTest::newRow("letter and colon") << "e:" << "e:";
    QTest::newRow("capital") << "Z:" << "z:";
    QTest::newRow("first letter") << "a:" << "a:";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("no colon") << "e" << "";
    QTest::newRow("root folder") << "e:\\" << "";
    QTest::newRow("the setting whole") << "e: [Disc B]" << "";
    QTest::newRow("two letters") << "ee:" << "";
    QTest::newRow("digit") << "1:" << "";
    QTest::newRow("colon alone") << ":" << "";
    QTest::newRow("semicolon") << "e;" << "";
    QTest::newRow("blank first") << " e:" << "";
    QTest::newRow("accented letter") << QStringLiteral("\u00e9:") << "";
    QTest::newRow("Kelvin sign, k in lower case") << QStringLiteral("\u212a:") << "";
}

void TestConsole::cdDriveNames()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    const platform::Result<QString> drive = platform::cdDriveName(text);
    if (!name.isEmpty()) {
        QVERIFY2(drive, qPrintable(drive.error()));
        QCOMPARE(drive.value(), name);
        return;
    }
    QVERIFY(!drive);
    QVERIFY2(drive.error().contains(QStringLiteral("is no drive letter and colon")), qPrintable(drive.error()));
    if (text.isEmpty())
        return; // no drive chosen, which a console takes
    // Refused by the console too, before a window opens to show the processor
    // refusing it.
    platform::ConsoleTask task = platform::ConsoleTask::batchFile(writeWaitingBatch());
    task.cdDrive = text;
    const auto run = platform::runInConsole(task, m_work);
    QVERIFY(!run);
    QCOMPARE(run.error(), QStringLiteral("The console window cannot be opened: the CD-ROM drive ") + drive.error() + u'.');
}

void TestConsole::processorArgumentsCarryTheDrive()
{
    platform::ConsoleTask task = platform::ConsoleTask::batchFile(QStringLiteral("c:\\windows\\temp\\cddaset.bat"),
                                                                  QStringLiteral("job"));
    task.cdDrive = QStringLiteral("e:");
    const auto arguments = [&](const platform::ProcessorFiles &files, const QString &folder, bool windowless) {
        return platform::processorArguments(platform::processorCall(task, files, folder, windowless));
    };
    QCOMPARE(arguments({QStringLiteral("/p/lock"), QStringLiteral("/p/lines")}, QStringLiteral("/home/me"), false),
             (QStringList{"--hold-lock", "/p/lock", "--line-status", "/p/lines", "--cd-drive", "e:", "--folder",
                          "/home/me", "--title", "job", "--", "c:\\windows\\temp\\cddaset.bat"}));
    task.cdDrive.clear();
    QCOMPARE(arguments({}, {}, true), (QStringList{"--", "c:\\windows\\temp\\cddaset.bat"}));
}

void TestConsole::terminalCommandLine()
{
    const QStringList processor = {QStringLiteral("/opt/command.com"), QStringLiteral("--"), QStringLiteral("job.bat")};
    QCOMPARE(platform::terminalCommand({}, QStringLiteral("job"), processor),
             (QStringList{"xterm", "-T", "job", "-n", "job", "-e", "/opt/command.com", "--", "job.bat"}));
    QCOMPARE(platform::terminalCommand({QStringLiteral("konsole"), QStringLiteral("-e")}, QStringLiteral("job"), processor),
             (QStringList{"konsole", "-e", "/opt/command.com", "--", "job.bat"}));

    qputenv("RIPSTATION_TERMINAL", "gnome-terminal --wait --");
    QCOMPARE(platform::terminalSetting(), (QStringList{"gnome-terminal", "--wait", "--"}));
    qunsetenv("RIPSTATION_TERMINAL");
    QVERIFY(!writeInHome(QStringLiteral("terminal"), "# the console's terminal\n\n  konsole -e  \n").isEmpty());
    QCOMPARE(platform::terminalSetting(), (QStringList{"konsole", "-e"}));
}

void TestConsole::terminalFileThatIsAPipeIsPassedOver()
{
    // Read at every launch: waiting on it would hang the program.
    qunsetenv("RIPSTATION_TERMINAL");
    const QString pipe = m_home->path() + QStringLiteral("/terminal");
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    QStringList setting;
    {
        PipeRelease release(pipe);
        setting = platform::terminalSetting();
        QVERIFY2(!release.waited(), "the terminal setting waited on a writer");
    }
    QCOMPARE(setting, QStringList()); // the built-in terminal
}

void TestConsole::titleCarriesNoControlCharacters_data()
{
    // An escape in a title could steer the terminal, a direction mark turn
    // the title round.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "cdda /T 1 c:\\temp\\x.wav" << "cdda /T 1 c:\\temp\\x.wav";
    QTest::newRow("C0 and tab") << "cdda \x1b]0;x\x07/T\t1" << "cdda ]0;x/T1";
    QTest::newRow("DEL and C1") << QStringLiteral("a\u007fb\u009b2Jc") << "ab2Jc";
    QTest::newRow("direction marks") << QStringLiteral("\u202ewav.exe\u200e") << "wav.exe";
    QTest::newRow("emoji kept") << QStringLiteral("x \U0001F3B5") << QStringLiteral("x \U0001F3B5");
    QTest::newRow("lone surrogate") << QString(QChar(0xdc00)) + QStringLiteral("x") << "x";
}

void TestConsole::titleCarriesNoControlCharacters()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(platform::consoleTitle(platform::ConsoleTask::commandLine(text)), expected);
}

void TestConsole::titleIsCutToItsLength()
{
    const QString title = platform::consoleTitle(platform::ConsoleTask::batchFile(QString(300, u'a')));
    QCOMPARE(title.size(), 200);
    QVERIFY(title.endsWith(QStringLiteral("...")));
    // A character of two UTF-16 units at the cut is never halved.
    const QString emoji = QStringLiteral("\U0001F3B5");
    const QString cut = platform::consoleTitle(platform::ConsoleTask::batchFile(QString(196, u'a') + emoji.repeated(10)));
    QCOMPARE(cut, QString(196, u'a') + QStringLiteral("..."));
}

QTEST_GUILESS_MAIN(TestConsole)
#include "tst_console.moc"

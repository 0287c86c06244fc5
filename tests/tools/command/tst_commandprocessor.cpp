// command.com as the console runs it: batch files line by line, program
// look-up, nesting, CTRL-C, the wait at the end, and refused batch files.
// Runs the real processor in a platform home of its own, without a window.
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString output; // standard output and error
};

QString binDir()
{
    return QCoreApplication::applicationDirPath();
}

QString processorPath()
{
    return binDir() + QStringLiteral("/command.com");
}

// The processes whose parent is pid and whose command name is name.
QList<pid_t> childrenOf(pid_t pid, const QByteArray &name)
{
    QList<pid_t> children;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool number = false;
        const pid_t candidate = entry.toInt(&number);
        if (!number)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray line = stat.readAll();
        const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
        if (open < 0 || close < 0)
            continue;
        const QByteArray comm = line.mid(open + 1, close - open - 1);
        const QList<QByteArray> fields = line.mid(close + 2).split(' ');
        if (fields.size() > 1 && fields.at(1).toInt() == pid && comm == name)
            children.append(candidate);
    }
    return children;
}

} // namespace

class TestCommandProcessor : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void splitsLinesAsWritten_data();
    void splitsLinesAsWritten();
    void commandLineAndFolder();
    void findsPrograms_data();
    void findsPrograms();
    void nestedBatchAndMissingProgram();
    void exitStatus_data();
    void exitStatus();
    void ctrlCStopsProgramAndBatch_data();
    void ctrlCStopsProgramAndBatch();
    void waitsForEnterInAWindow();
    void refusesUnsafeBatchFile_data();
    void refusesUnsafeBatchFile();

private:
    QString writeBatch(const QString &relativePath, const QByteArray &text, QFile::Permissions permissions =
                                                                                QFile::ReadOwner | QFile::WriteOwner) const;
    void linkProgram(const QString &relativePath) const;
    QProcess *startProcessor(const QStringList &arguments, bool windowless = true);
    Run runProcessor(const QStringList &arguments);

    std::unique_ptr<TestHome> m_home;
    QString m_work; // the processor's current folder, c:\work
    std::vector<std::unique_ptr<QProcess>> m_processes;
};

void TestCommandProcessor::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_work = m_home->driveC() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(m_work));
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/pathdir")));
    linkProgram(QStringLiteral("tools/echoargs.exe"));
}

void TestCommandProcessor::cleanup()
{
    for (auto &process : m_processes) {
        if (process->state() != QProcess::NotRunning) {
            ::kill(-pid_t(process->processId()), SIGKILL);
            process->waitForFinished(5000);
        }
    }
    m_processes.clear();
    m_home.reset();
}

QString TestCommandProcessor::writeBatch(const QString &relativePath, const QByteArray &text,
                                         QFile::Permissions permissions) const
{
    const QString path = m_home->writeFile(relativePath, text);
    QFile::setPermissions(path, permissions);
    return path;
}

// The echo helper under a name in drive_c.
void TestCommandProcessor::linkProgram(const QString &relativePath) const
{
    const QString path = m_home->driveC() + u'/' + relativePath;
    QDir().mkpath(QFileInfo(path).absolutePath());
    QVERIFY(QFile::link(binDir() + QStringLiteral("/echoargs"), path));
}

QProcess *TestCommandProcessor::startProcessor(const QStringList &arguments, bool windowless)
{
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    if (windowless)
        environment.insert(QStringLiteral("RIPSTATION_CONSOLE"), QStringLiteral("none"));
    else
        environment.remove(QStringLiteral("RIPSTATION_CONSOLE"));
    environment.insert(QStringLiteral("PATH"),
                       m_home->driveC() + QStringLiteral("/pathdir:") + environment.value(QStringLiteral("PATH")));
    process->setProcessEnvironment(environment);
    process->setWorkingDirectory(m_work);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A process group of its own, as the console's, for CTRL-C to go to.
    process->setChildProcessModifier([] { setpgid(0, 0); });
    process->start(processorPath(), arguments);
    QProcess *started = process.get();
    m_processes.push_back(std::move(process));
    return started;
}

Run TestCommandProcessor::runProcessor(const QStringList &arguments)
{
    QProcess *process = startProcessor(arguments);
    Run run;
    if (!process->waitForFinished(30000))
        return run;
    run.exitCode = process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    run.output = QString::fromUtf8(process->readAll());
    return run;
}

// The argument lines the echo helper printed.
static QStringList echoed(const QString &output)
{
    QStringList lines;
    for (const QString &line : output.split(u'\n')) {
        if (line.startsWith(u'['))
            lines.append(line);
    }
    return lines;
}

void TestCommandProcessor::splitsLinesAsWritten_data()
{
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<QStringList>("echoed");

    QTest::newRow("blanks and tabs") << QByteArray("c:\\tools\\echoargs  a \t b\r\n") << QStringList{"[a]", "[b]"};
    QTest::newRow("quotes group") << QByteArray("c:\\tools\\echoargs \"a  b\" x\"y z\" \"\"\r\n")
                                  << QStringList{"[a  b]", "[xy z]", "[]"};
    QTest::newRow("no shell")
        << QByteArray("c:\\tools\\echoargs a&b | c > out < in %PATH% ; $HOME `pwd` *\r\n")
        << QStringList{"[a&b]", "[|]", "[c]", "[>]", "[out]", "[<]", "[in]", "[%PATH%]", "[;]", "[$HOME]", "[`pwd`]", "[*]"};
    QTest::newRow("dos paths passed on") << QByteArray("c:\\tools\\echoargs /T 3 /F c:\\windows\\temp\\tmpfil1.wav\r\n")
                                         << QStringList{"[/T]", "[3]", "[/F]", "[c:\\windows\\temp\\tmpfil1.wav]"};
    QTest::newRow("lf ends, blank lines skipped")
        << QByteArray("\n  \t\nc:\\tools\\echoargs 1\n\r\nc:\\tools\\echoargs 2") << QStringList{"[1]", "[2]"};
}

void TestCommandProcessor::splitsLinesAsWritten()
{
    QFETCH(QByteArray, batch);
    QFETCH(QStringList, echoed);
    writeBatch(QStringLiteral("windows/temp/job.bat"), batch);
    const Run run = runProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(::echoed(run.output), echoed);
    QVERIFY2(QDir(m_work).isEmpty(), "a line made a file: something was taken for a redirection");
}

void TestCommandProcessor::commandLineAndFolder()
{
    m_home->writeFile(QStringLiteral("other/x"));
    // One argument after /C keeps its quotes; several are joined with blanks.
    Run run = runProcessor({QStringLiteral("--folder"), m_home->driveC() + QStringLiteral("/other"), QStringLiteral("/C"),
                            QStringLiteral("c:\\tools\\echoargs \"a b\" c")});
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(echoed(run.output), (QStringList{"[a b]", "[c]"}));
    QVERIFY2(run.output.contains(QStringLiteral("c:\\other>c:\\tools\\echoargs")), qPrintable(run.output));

    run = runProcessor({QStringLiteral("/c"), QStringLiteral("c:\\tools\\echoargs"), QStringLiteral("a b")});
    QCOMPARE(echoed(run.output), (QStringList{"[a]", "[b]"}));
}

void TestCommandProcessor::findsPrograms_data()
{
    QTest::addColumn<QStringList>("files"); // under drive_c; "name:text" is a plain file, not a program
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("ran");       // the file under drive_c that ran, or "missing"

    QTest::newRow("current folder before path") << QStringList{"work/prog.exe", "pathdir/prog.com"} << "prog"
                                                << "work/prog.exe";
    QTest::newRow(".com before .exe") << QStringList{"work/prog.exe", "work/prog.com"} << "prog" << "work/prog.com";
    QTest::newRow(".exe before .bat") << QStringList{"work/prog.bat", "work/prog.exe"} << "prog" << "work/prog.exe";
    QTest::newRow(".bat run by the processor") << QStringList{"work/prog.bat"} << "prog" << "work/prog.bat";
    QTest::newRow("case ignored") << QStringList{"work/Prog.Exe"} << "PROG" << "work/Prog.Exe";
    QTest::newRow("extension given") << QStringList{"work/prog.com", "work/prog.bat"} << "prog.bat" << "work/prog.bat";
    QTest::newRow("on the path") << QStringList{"pathdir/prog.exe"} << "prog" << "pathdir/prog.exe";
    QTest::newRow("dos path, case ignored") << QStringList{"other/prog.exe", "work/prog.exe"} << "C:\\OTHER\\Prog"
                                            << "other/prog.exe";
    QTest::newRow("relative dos path") << QStringList{"other/prog.exe"} << "..\\other\\prog" << "other/prog.exe";
    QTest::newRow("another drive") << QStringList{"other/prog.exe"} << "d:\\prog" << "other/prog.exe";
    QTest::newRow("not executable skipped") << QStringList{"work/prog.com:text", "work/prog.exe"} << "prog"
                                            << "work/prog.exe";
    QTest::newRow("host program on the path") << QStringList{"pathdir/plain"} << "plain" << "pathdir/plain";
    QTest::newRow("extensionless not in current folder") << QStringList{"work/plain"} << "plain" << "missing";
    QTest::newRow("folder is no program") << QStringList{"work/prog.exe/x:text"} << "prog" << "missing";
    QTest::newRow("missing") << QStringList{} << "c:\\nowhere\\ripper" << "missing";
}

void TestCommandProcessor::findsPrograms()
{
    QFETCH(QStringList, files);
    QFETCH(QString, typed);
    QFETCH(QString, ran);

    m_home->setDrive(u'd', m_home->driveC() + QStringLiteral("/other"));
    for (const QString &file : files) {
        if (file.endsWith(QStringLiteral(":text")))
            m_home->writeFile(file.chopped(5), "not a program");
        else if (file.endsWith(QStringLiteral(".bat")))
            writeBatch(file, "c:\\tools\\echoargs from-batch " + file.toUtf8() + "\r\n");
        else
            linkProgram(file);
    }
    writeBatch(QStringLiteral("windows/temp/job.bat"), typed.toUtf8() + " arg\r\n");
    const Run run = runProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")});

    if (ran == QStringLiteral("missing")) {
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(QStringLiteral("Bad command or file name: ") + typed), qPrintable(run.output));
        return;
    }
    QCOMPARE(run.exitCode, 0);
    if (ran.endsWith(QStringLiteral(".bat"))) {
        QCOMPARE(echoed(run.output), (QStringList{"[from-batch]", u'[' + ran + u']'}));
    } else {
        QVERIFY2(run.output.contains(QStringLiteral("program=") + m_home->driveC() + u'/' + ran + u'\n'),
                 qPrintable(run.output));
        QCOMPARE(echoed(run.output), QStringList{"[arg]"});
    }
}

void TestCommandProcessor::nestedBatchAndMissingProgram()
{
    writeBatch(QStringLiteral("work/inner.bat"), "c:\\tools\\echoargs two\r\n");
    writeBatch(QStringLiteral("windows/temp/job.bat"), "c:\\tools\\echoargs one\r\n"
                                                       "inner\r\n"
                                                       "c:\\nowhere\\ripper /T 1\r\n"
                                                       "c:\\tools\\echoargs three\r\n");
    const Run run = runProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")});
    QCOMPARE(echoed(run.output), (QStringList{"[one]", "[two]", "[three]"}));
    const qsizetype missing = run.output.indexOf(QStringLiteral("Bad command or file name: c:\\nowhere\\ripper"));
    QVERIFY2(missing > run.output.indexOf(QStringLiteral("[two]")) && missing < run.output.indexOf(QStringLiteral("[three]")),
             qPrintable(run.output));
    QCOMPARE(run.exitCode, 1);
}

void TestCommandProcessor::exitStatus_data()
{
    QTest::addColumn<QByteArray>("batch");
    QTest::addColumn<int>("status");

    QTest::newRow("empty batch") << QByteArray() << 0;
    QTest::newRow("last program's status") << QByteArray("c:\\tools\\echoargs a\r\nc:\\tools\\echoargs !b\r\n") << 3;
    QTest::newRow("earlier status forgotten") << QByteArray("c:\\tools\\echoargs !a\r\nc:\\tools\\echoargs b\r\n") << 0;
    QTest::newRow("program missing") << QByteArray("nosuchprogram\r\nc:\\tools\\echoargs b\r\n") << 1;
    QTest::newRow("batch running itself") << QByteArray("c:\\windows\\temp\\job.bat\r\n") << 2;
}

void TestCommandProcessor::exitStatus()
{
    QFETCH(QByteArray, batch);
    QFETCH(int, status);
    writeBatch(QStringLiteral("windows/temp/job.bat"), batch);
    const Run run = runProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")});
    QCOMPARE(run.exitCode, status);
}

void TestCommandProcessor::ctrlCStopsProgramAndBatch_data()
{
    QTest::addColumn<bool>("windowless");
    QTest::newRow("no window: ends") << true;
    QTest::newRow("window: still waits for Enter") << false;
}

void TestCommandProcessor::ctrlCStopsProgramAndBatch()
{
    QFETCH(bool, windowless);
    writeBatch(QStringLiteral("windows/temp/job.bat"), "c:\\tools\\echoargs before\r\n"
                                                       "sleep 120\r\n"
                                                       "c:\\tools\\echoargs after\r\n");
    QProcess *processor = startProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")}, windowless);
    QVERIFY(processor->waitForStarted());
    const pid_t pid = pid_t(processor->processId());
    QTRY_VERIFY_WITH_TIMEOUT(!childrenOf(pid, "sleep").isEmpty(), 20000);

    // As the terminal does: to the whole foreground group.
    QCOMPARE(::kill(-pid, SIGINT), 0);
    if (!windowless) {
        QTRY_VERIFY_WITH_TIMEOUT(childrenOf(pid, "sleep").isEmpty(), 20000);
        QVERIFY(!processor->waitForFinished(300)); // waiting for Enter
        processor->write("\n");
    }
    QVERIFY(processor->waitForFinished(20000));
    QCOMPARE(processor->exitStatus(), QProcess::NormalExit); // the processor outlived the SIGINT
    QCOMPARE(processor->exitCode(), 130);
    const QString output = QString::fromUtf8(processor->readAll());
    QCOMPARE(echoed(output), QStringList{"[before]"});
    QVERIFY2(output.contains(QStringLiteral("Stopped with CTRL-C; the rest of the batch was not run.")), qPrintable(output));
    QCOMPARE(output.contains(QStringLiteral("Press Enter")), !windowless);
}

void TestCommandProcessor::waitsForEnterInAWindow()
{
    for (const bool endOfInput : {false, true}) {
        QProcess *processor = startProcessor({QStringLiteral("/C"), QStringLiteral("c:\\tools\\echoargs x")}, false);
        QByteArray output;
        QTRY_VERIFY((output += processor->readAllStandardOutput()).contains("Finished. Press Enter or close this window to go on."));
        QVERIFY(!processor->waitForFinished(300));
        if (endOfInput)
            processor->closeWriteChannel(); // as when the window's input is gone
        else
            processor->write("\n");
        QVERIFY(processor->waitForFinished(10000));
        QCOMPARE(processor->exitCode(), 0);
    }
}

void TestCommandProcessor::refusesUnsafeBatchFile_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("group can write") << "0620" << "others can write to it (permissions 0620)";
    QTest::newRow("anyone can write") << "0602" << "others can write to it (permissions 0602)";
    QTest::newRow("another user's") << "owner" << "it belongs to another user";
    QTest::newRow("a fifo") << "fifo" << "it is not an ordinary file";
}

void TestCommandProcessor::refusesUnsafeBatchFile()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QByteArray text = "c:\\tools\\echoargs ran\r\n";
    const QString path = m_home->driveC() + QStringLiteral("/windows/temp/job.bat");
    if (kind == QStringLiteral("fifo")) {
        QCOMPARE(mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        writeBatch(QStringLiteral("windows/temp/job.bat"), text);
        if (kind == QStringLiteral("owner")) {
            if (geteuid() != 0)
                QSKIP("Only root can give a file to another user.");
            QCOMPARE(::chown(QFile::encodeName(path).constData(), 12345, 12345), 0);
        } else {
            QCOMPARE(::chmod(QFile::encodeName(path).constData(), kind.toUInt(nullptr, 8)), 0);
        }
    }
    const Run run = runProcessor({QStringLiteral("c:\\windows\\temp\\job.bat")});
    QCOMPARE(run.exitCode, 2);
    QVERIFY2(run.output.contains(QStringLiteral("The batch file c:\\windows\\temp\\job.bat was not run: ") + reason),
             qPrintable(run.output));
    QVERIFY(!run.output.contains(QStringLiteral("[ran]")));
}

QTEST_GUILESS_MAIN(TestCommandProcessor)
#include "tst_commandprocessor.moc"

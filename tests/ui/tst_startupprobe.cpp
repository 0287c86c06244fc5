// The start-up hook that bench/startup.sh reads, in both programs: with
// RIPSTATION_STARTUP_PROBE set, each prints when its window is first shown,
// with the window's caption, and ends at once with nothing written.
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/toolrun.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTest>

#include <ctime>

namespace {

qint64 monotonicNow()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000 + now.tv_nsec;
}

// Bitrate code 0: the main program's end check would write 8 (112,000).
const QByteArray kConfig = "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"d:\"\r\n0\r\n1\r\n0\r\n1\r\n0\r\n2\r\n1\r\n0\r\n0\r\n";
const QByteArray kTempSettings = "\"c:\\windows\\temp\"\r\n1\r\n";

} // namespace

class TestStartupProbe : public QObject
{
    Q_OBJECT

private slots:
    void printsWhenShownAndEnds_data();
    void printsWhenShownAndEnds();
    void setupWaitsForItsLists();
};

void TestStartupProbe::printsWhenShownAndEnds_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("caption");
    // A platform home that cannot be made: its message box comes first, and
    // the program must still end there rather than go on to its window.
    QTest::addColumn<bool>("homeFails");
    QTest::newRow("ripstatn") << "ripstatn" << "Ripstation 1.6b" << false;
    QTest::newRow("setup") << "setup" << "Setup Ripstation" << false;
    QTest::newRow("ripstatn, a message first") << "ripstatn" << "Ripstation" << true;
    QTest::newRow("setup, a message first") << "setup" << "Ripstation vB Setup" << true;
}

void TestStartupProbe::printsWhenShownAndEnds()
{
    QFETCH(QString, program);
    QFETCH(QString, caption);
    QFETCH(bool, homeFails);
    TestHome home;
    QVERIFY(home.isValid());
    StartupFolder startup;
    QVERIFY(startup.write(QStringLiteral("ripstatn.cfg"), kConfig));
    QVERIFY(startup.write(QStringLiteral("ripstemp.cfg"), kTempSettings));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIPSTATION_STARTUP_PROBE"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    if (homeFails)
        environment.insert(QStringLiteral("RIPSTATION_HOME"), startup.path() + QStringLiteral("/ripstatn.cfg/home"));
    toolrun::Setup setup;
    setup.program = program;
    setup.workingDir = startup.path();
    setup.environment = environment;
    setup.timeoutMs = 30000;
    const qint64 before = monotonicNow();
    const toolrun::Result run = toolrun::run(setup);
    const qint64 after = monotonicNow();

    QVERIFY2(run.trouble.isEmpty(), qPrintable(run.trouble));
    QCOMPARE(run.exitCode, 0);
    const QRegularExpressionMatch shown =
        QRegularExpression(QStringLiteral("^shown (\\d+) (.*)\n$")).match(run.out);
    QVERIFY2(shown.hasMatch(), qPrintable(run.out));
    const qint64 instant = shown.captured(1).toLongLong();
    QVERIFY(before < instant && instant < after);
    QCOMPARE(shown.captured(2), caption);
    // No close routine ran: the bitrate was not saved back, nothing else written.
    QCOMPARE(startup.read(QStringLiteral("ripstatn.cfg")), kConfig);
    QCOMPARE(QDir(startup.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{"ripstatn.cfg", "ripstemp.cfg"}));
}

// Asked to, setup goes on after its window is shown until its lists are
// filled, says when, and ends as before.
void TestStartupProbe::setupWaitsForItsLists()
{
    TestHome home;
    QVERIFY(home.isValid());
    StartupFolder startup;
    for (int i = 0; i < 50; ++i)
        QVERIFY(QDir(startup.path()).mkdir(QStringLiteral("sub%1").arg(i)));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIPSTATION_STARTUP_PROBE"), QStringLiteral("1"));
    environment.insert(QStringLiteral("RIPSTATION_STARTUP_PROBE_FILLED"), QStringLiteral("1"));
    if (!environment.contains(QStringLiteral("QT_QPA_PLATFORM")))
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    toolrun::Setup setup;
    setup.program = QStringLiteral("setup");
    setup.workingDir = startup.path();
    setup.environment = environment;
    setup.timeoutMs = 30000;
    const toolrun::Result run = toolrun::run(setup);

    QVERIFY2(run.trouble.isEmpty(), qPrintable(run.trouble));
    QCOMPARE(run.exitCode, 0);
    QStringList lines = run.out.split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 2);
    lines.sort(); // either may come first
    QVERIFY2(QRegularExpression(QStringLiteral("^filled \\d+$")).match(lines.at(0)).hasMatch(), qPrintable(run.out));
    QVERIFY2(QRegularExpression(QStringLiteral("^shown \\d+ Setup Ripstation$")).match(lines.at(1)).hasMatch(),
             qPrintable(run.out));
    QCOMPARE(QDir(startup.path()).entryList(QDir::Files | QDir::Hidden).size(), 0);
}

QTEST_GUILESS_MAIN(TestStartupProbe)
#include "tst_startupprobe.moc"

// command.com's --cd-drive: the CD-ROM drive of the run, handed to every
// program it runs in RIPSTATION_CD_DRIVE, and refused where it is no drive
// letter and colon. Runs the real processor without a window.
#include "tests/support/testhome.h"
#include "tests/support/toolrun.h"

#include <QDir>
#include <QTest>

class TestCdDriveOption : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void handedToThePrograms_data();
    void handedToThePrograms();
};

void TestCdDriveOption::handedToThePrograms_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("inherited"); // RIPSTATION_CD_DRIVE the processor starts with; null: unset
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("said");      // the last line of the run

    const QString notADrive = QStringLiteral("command.com: --cd-drive: \"%1\" is no drive letter and colon (such as e:).");
    QTest::newRow("a drive") << QStringList{"--cd-drive", "e:"} << QString() << 0 << "e:";
    QTest::newRow("in capitals") << QStringList{"--cd-drive", "D:"} << QString() << 0 << "d:";
    QTest::newRow("wins over the one inherited") << QStringList{"--cd-drive", "e:"} << "d:" << 0 << "e:";
    QTest::newRow("none given: the one inherited") << QStringList{} << "d:" << 0 << "d:";
    QTest::newRow("none at all") << QStringList{} << QString() << 1 << "c:\\work>printenv RIPSTATION_CD_DRIVE";

    const QString tryHelp = QStringLiteral("\nTry command.com --help.");
    QTest::newRow("no colon") << QStringList{"--cd-drive", "e"} << "d:" << 2 << notADrive.arg("e") + tryHelp;
    QTest::newRow("a root folder") << QStringList{"--cd-drive", "e:\\"} << QString() << 2 << notADrive.arg("e:\\") + tryHelp;
    QTest::newRow("the setting whole") << QStringList{"--cd-drive", "e: [Disc B]"} << QString() << 2
                                       << notADrive.arg("e: [Disc B]") + tryHelp;
    QTest::newRow("a digit") << QStringList{"--cd-drive", "5:"} << QString() << 2 << notADrive.arg("5:") + tryHelp;
    QTest::newRow("empty") << QStringList{"--cd-drive", ""} << QString() << 2 << notADrive.arg("") + tryHelp;
    QTest::newRow("a control character") << QStringList{"--cd-drive", "\x1b:"} << QString() << 2
                                         << notADrive.arg("^[:") + tryHelp;
    QTest::newRow("no value") << QStringList{"--cd-drive"} << QString() << 2
                              << "command.com: --cd-drive needs a value." + tryHelp;
}

void TestCdDriveOption::handedToThePrograms()
{
    QFETCH(QStringList, options);
    QFETCH(QString, inherited);
    QFETCH(int, exitCode);
    QFETCH(QString, said);

    TestHome home;
    QVERIFY(home.isValid());
    const QString work = home.driveC() + QStringLiteral("/work");
    QVERIFY(QDir().mkpath(work));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIPSTATION_CONSOLE"), QStringLiteral("none"));
    environment.remove(QStringLiteral("RIPSTATION_CD_DRIVE"));
    if (!inherited.isNull())
        environment.insert(QStringLiteral("RIPSTATION_CD_DRIVE"), inherited);

    toolrun::Setup setup;
    setup.program = QStringLiteral("command.com");
    // A value missing is one only at the end of the options.
    setup.arguments = options.size() == 1 ? options : options + QStringList{"/C", "printenv RIPSTATION_CD_DRIVE"};
    setup.workingDir = work;
    setup.environment = environment;
    setup.mergedChannels = true;
    setup.timeoutMs = 30000;
    const toolrun::Result run = toolrun::run(setup);
    QVERIFY2(run.trouble.isEmpty(), qPrintable(run.trouble));
    QVERIFY2(run.exitCode == exitCode, qPrintable(run.out));
    QVERIFY2(run.out.endsWith(said + u'\n'), qPrintable(run.out));
    if (exitCode == 2) // refused before any line ran
        QVERIFY2(!run.out.contains(QStringLiteral("printenv")), qPrintable(run.out));
}

QTEST_GUILESS_MAIN(TestCdDriveOption)
#include "tst_cddriveoption.moc"

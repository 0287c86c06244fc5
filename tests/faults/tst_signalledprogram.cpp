// A program that command.com runs and that a signal ends: the status of its
// line, and the processor's own, is 128 and the signal's number, as a shell
// gives it (a job tells such a status from one the program gave itself),
// and the batch goes on with its next line.
#include "tests/support/testhome.h"
#include "tests/support/toolrun.h"

#include <QFile>
#include <QTest>

#include <csignal>

class TestSignalledProgram : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void statusOfTheLine_data();
    void statusOfTheLine();
};

void TestSignalledProgram::statusOfTheLine_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("terminated") << int(SIGTERM);
    QTest::newRow("killed") << int(SIGKILL);
    QTest::newRow("hung up") << int(SIGHUP);
}

void TestSignalledProgram::statusOfTheLine()
{
    QFETCH(int, signal);
    TestHome home;
    QVERIFY(home.isValid());
    const QString program = home.writeFile(QStringLiteral("tools/dies.exe"),
                                           "#!/bin/sh\nkill -" + QByteArray::number(signal) + " $$\n");
    QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    home.writeFile(QStringLiteral("job.bat"), "c:\\tools\\dies.exe\r\nc:\\tools\\dies.exe\r\n");
    const QString record = home.writeFile(QStringLiteral("lines"));

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("RIPSTATION_CONSOLE"), QStringLiteral("none"));
    toolrun::Setup setup;
    setup.program = QStringLiteral("command.com");
    setup.arguments = {QStringLiteral("--line-status"), record, QStringLiteral("c:\\job.bat")};
    setup.environment = environment;
    setup.mergedChannels = true;
    const toolrun::Result run = toolrun::run(setup);
    QVERIFY2(run.trouble.isEmpty(), qPrintable(run.trouble));

    const QByteArray status = QByteArray::number(128 + signal);
    QVERIFY2(run.exitCode == 128 + signal, qPrintable(QStringLiteral("exit %1: %2").arg(run.exitCode).arg(run.out)));
    QFile lines(record);
    QVERIFY(lines.open(QIODevice::ReadOnly));
    QCOMPARE(lines.readAll(), "1 " + status + "\n2 " + status + '\n');
}

QTEST_GUILESS_MAIN(TestSignalledProgram)
#include "tst_signalledprogram.moc"

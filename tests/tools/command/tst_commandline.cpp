// The command processor's plain functions: splitting a line, the lines of a
// batch file, the names a program is looked for under, and which batch
// files are safe to run.
#include "tools/command/batchfile.h"
#include "platform/commandline.h"
#include "tools/command/programsearch.h"

#include <QTest>

#include <sys/stat.h>

using ByteList = QList<QByteArray>;

class TestCommandLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void splitsLines_data();
    void splitsLines();
    void batchFileLines_data();
    void batchFileLines();
    void candidateNames_data();
    void candidateNames();
    void namesAFolder_data();
    void namesAFolder();
    void unsafeBatchFiles_data();
    void unsafeBatchFiles();
};

void TestCommandLine::splitsLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<ByteList>("arguments");

    QTest::newRow("blanks") << QByteArray("a b  c") << ByteList{"a", "b", "c"};
    QTest::newRow("tabs and ends") << QByteArray("\t a\t\tb \t") << ByteList{"a", "b"};
    QTest::newRow("quoted blank") << QByteArray("\"a b\" c") << ByteList{"a b", "c"};
    QTest::newRow("quotes inside a word") << QByteArray("a\"b c\"d") << ByteList{"ab cd"};
    QTest::newRow("empty argument") << QByteArray("x \"\" y") << ByteList{"x", "", "y"};
    QTest::newRow("unclosed quote") << QByteArray("x \"a  b") << ByteList{"x", "a  b"};
    QTest::newRow("only blanks") << QByteArray("  \t ") << ByteList{};
    QTest::newRow("metacharacters are plain")
        << QByteArray("p a&b | c>d <e %PATH% ; $HOME `ls` *.wav")
        << ByteList{"p", "a&b", "|", "c>d", "<e", "%PATH%", ";", "$HOME", "`ls`", "*.wav"};
    QTest::newRow("dos paths unchanged") << QByteArray("c:\\cdda\\cdda /T 3 /F c:\\windows\\temp\\tmpfil1.wav")
                                         << ByteList{"c:\\cdda\\cdda", "/T", "3", "/F", "c:\\windows\\temp\\tmpfil1.wav"};
    QTest::newRow("utf-8 bytes kept") << QByteArray("p caf\xc3\xa9") << ByteList{"p", "caf\xc3\xa9"};
}

void TestCommandLine::splitsLines()
{
    QFETCH(QByteArray, line);
    QFETCH(ByteList, arguments);
    QCOMPARE(platform::splitCommandLine(line), arguments);
}

void TestCommandLine::batchFileLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ByteList>("lines");

    QTest::newRow("cr lf") << QByteArray("a 1\r\nb 2\r\n") << ByteList{"a 1", "b 2"};
    QTest::newRow("lf") << QByteArray("a\nb\n") << ByteList{"a", "b"};
    QTest::newRow("last line unended") << QByteArray("a\r\nb") << ByteList{"a", "b"};
    QTest::newRow("blank lines kept for numbering") << QByteArray("a\r\n\r\n  \r\nb\r\n") << ByteList{"a", "", "  ", "b"};
    QTest::newRow("empty file") << QByteArray() << ByteList{};
}

void TestCommandLine::batchFileLines()
{
    QFETCH(QByteArray, text);
    QFETCH(ByteList, lines);
    QCOMPARE(batchLines(text), lines);
}

void TestCommandLine::candidateNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QString>("asWritten"); // empty: never tried as written

    QTest::newRow("bare") << "l3enc" << QStringList{"l3enc.com", "l3enc.exe", "l3enc.bat"} << "l3enc";
    QTest::newRow("with .exe") << "cdda.exe" << QStringList{"cdda.exe"} << QString();
    QTest::newRow("with .BAT") << "JOB.BAT" << QStringList{"JOB.BAT"} << QString();
    QTest::newRow("other extension") << "my.prog"
                                     << QStringList{"my.prog.com", "my.prog.exe", "my.prog.bat"} << "my.prog";
}

void TestCommandLine::candidateNames()
{
    QFETCH(QString, name);
    QFETCH(QStringList, candidates);
    QFETCH(QString, asWritten);
    QCOMPARE(::candidateNames(name), candidates);
    QCOMPARE(lastResortName(name).value_or(QString()), asWritten);
}

void TestCommandLine::namesAFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("hasFolder");

    QTest::newRow("bare") << "l3enc" << false;
    QTest::newRow("dos path") << "c:\\cdda\\cdda" << true;
    QTest::newRow("drive relative") << "c:cdda" << true;
    QTest::newRow("rooted") << "\\cdda\\cdda" << true;
    QTest::newRow("host path") << "/usr/bin/env" << true;
    QTest::newRow("relative") << "bin\\tool" << true;
}

void TestCommandLine::namesAFolder()
{
    QFETCH(QString, name);
    QFETCH(bool, hasFolder);
    QCOMPARE(::namesAFolder(name), hasFolder);
}

void TestCommandLine::unsafeBatchFiles_data()
{
    QTest::addColumn<uint>("owner");
    QTest::addColumn<uint>("mode");
    QTest::addColumn<QString>("reason"); // a word the reason must hold; empty: safe

    const uint me = 1000;
    QTest::newRow("own, 0600") << me << uint(S_IFREG | 0600) << QString();
    QTest::newRow("own, 0644") << me << uint(S_IFREG | 0644) << QString();
    QTest::newRow("group can write") << me << uint(S_IFREG | 0620) << "0620";
    QTest::newRow("others can write") << me << uint(S_IFREG | 0602) << "others";
    QTest::newRow("another user's") << 1001u << uint(S_IFREG | 0600) << "another user";
    QTest::newRow("fifo") << me << uint(S_IFIFO | 0600) << "not an ordinary file";
    QTest::newRow("folder") << me << uint(S_IFDIR | 0700) << "not an ordinary file";
}

void TestCommandLine::unsafeBatchFiles()
{
    QFETCH(uint, owner);
    QFETCH(uint, mode);
    QFETCH(QString, reason);
    const QString given = unsafeBatchReason(owner, mode, 1000);
    if (reason.isEmpty())
        QCOMPARE(given, QString());
    else
        QVERIFY2(given.contains(reason), qPrintable(given));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

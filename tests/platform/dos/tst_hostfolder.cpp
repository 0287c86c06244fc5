// The line under a message that names a DOS folder: where the folder lies
// on Linux, with the user's home folder as "~".
#include "platform/dos/hostfolder.h"

#include "tests/support/testhome.h"

#include <QDir>
#include <QTest>

class TestHostFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void line_data();
    void line();
};

void TestHostFolder::line_data()
{
    // "HOME" in the home column and the line stands for the test's platform
    // home, "OUT" for a home folder that holds none of it.
    QTest::addColumn<QString>("dosFolder");
    QTest::addColumn<QString>("home");
    QTest::addColumn<QString>("line");
    QTest::newRow("on c:, under the home folder") << "c:\\windows\\temp" << "HOME" << "(that is ~/drive_c/windows/temp)";
    QTest::newRow("on c:, another case") << "C:\\WINDOWS\\Temp" << "HOME" << "(that is ~/drive_c/windows/temp)";
    QTest::newRow("on c:, not under the home folder") << "c:\\windows\\temp" << "OUT"
                                                     << "(that is HOME/drive_c/windows/temp)";
    QTest::newRow("the home folder itself") << "c:\\" << "HOME/drive_c" << "(that is ~)";
    QTest::newRow("a home folder that only begins the same") << "c:\\windows" << "HOME/drive"
                                                             << "(that is HOME/drive_c/windows)";
    QTest::newRow("on z:") << "z:\\tmp" << "OUT" << "(that is /tmp)";
    QTest::newRow("a home folder of /") << "z:\\tmp" << "/" << "(that is /tmp)";
    QTest::newRow("a folder that does not exist") << "c:\\windows\\gone" << "HOME" << "";
    QTest::newRow("a file, not a folder") << "c:\\ripstatn\\note.txt" << "HOME" << "";
    QTest::newRow("a drive without a link") << "q:\\temp" << "HOME" << "";
}

void TestHostFolder::line()
{
    QFETCH(QString, dosFolder);
    QFETCH(QString, home);
    QFETCH(QString, line);
    TestHome platformHome;
    QVERIFY(platformHome.isValid());
    platformHome.writeFile(QStringLiteral("ripstatn/note.txt"));
    const auto table = platform::DriveTable::read(platformHome.dosdevices());
    QVERIFY(table);
    const QString root = QDir(platformHome.path()).canonicalPath();
    home.replace(QStringLiteral("HOME"), root).replace(QStringLiteral("OUT"), QStringLiteral("/nonexistent/home"));
    line.replace(QStringLiteral("HOME"), root);
    QCOMPARE(platform::hostFolderLine(dosFolder, table.value(), home), line);
}

QTEST_MAIN(TestHostFolder)
#include "tst_hostfolder.moc"

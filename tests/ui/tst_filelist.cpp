// The pattern-filtered file list: which entries of a folder it shows, and
// that its entry fits a list one line high.
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/designfont.h"
#include "ui/filelist.h"
#include "ui/twips.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

// The entries once the folder has been read, as the event loop brings them.
QStringList entries(FileList &list)
{
    if (list.isReading())
        QSignalSpy(&list, &FileList::filled).wait(30000);
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

} // namespace

class TestFileList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void matchingFiles_data();
    void matchingFiles();
    void startsOnWorkingFolder();
    void entryFitsOneLine();

private:
    std::unique_ptr<TestHome> m_home;
    QString m_startDir;
};

void TestFileList::init()
{
    m_startDir = QDir::currentPath();
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_home->writeFile(QStringLiteral("tools/CDDA.EXE"));
    m_home->writeFile(QStringLiteral("tools/readme.txt"));
    m_home->writeFile(QStringLiteral("tools/sub/other.txt"));
    m_home->writeFile(QStringLiteral("tools/.secret.exe"));
    m_home->writeFile(QStringLiteral("parent/sub/cdda.exe"));
    m_home->writeFile(QStringLiteral("folder/cdda.exe/inside"));
    m_home->writeFile(QStringLiteral("root.exe"));
    QVERIFY(QFile::link(m_home->driveC() + QStringLiteral("/tools/CDDA.EXE"),
                        m_home->driveC() + QStringLiteral("/tools/linked.exe")));
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 40}};
    QVERIFY(cdimage::writeImage(m_home->path() + QStringLiteral("/disc.cue"), disc).ok());
    m_home->setDrive(u'd', m_home->path() + QStringLiteral("/disc.cue"));
}

void TestFileList::cleanup()
{
    QDir::setCurrent(m_startDir);
    m_home.reset();
}

void TestFileList::matchingFiles_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("case ignored, host's name shown") << "cdda.exe" << "c:\\tools" << QStringList{"CDDA.EXE"};
    QTest::newRow("folder in another case") << "cdda.exe" << "C:\\TOOLS" << QStringList{"CDDA.EXE"};
    QTest::newRow("wildcard, sorted, link to a file, no hidden file")
        << "*.exe" << "c:\\tools" << QStringList{"CDDA.EXE", "linked.exe"};
    QTest::newRow("only in a subfolder") << "cdda.exe" << "c:\\parent" << QStringList();
    QTest::newRow("a folder of that name") << "cdda.exe" << "c:\\folder" << QStringList();
    QTest::newRow("drive root") << "*.exe" << "c:\\" << QStringList{"root.exe"};
    QTest::newRow("missing folder") << "cdda.exe" << "c:\\nowhere" << QStringList();
    QTest::newRow("CD-ROM drive's root") << "cdda.exe" << "d:\\" << QStringList();
}

void TestFileList::matchingFiles()
{
    QFETCH(QString, pattern);
    QFETCH(QString, folder);
    QFETCH(QStringList, names);
    FileList list(pattern);
    list.setFolder(folder);
    QCOMPARE(list.folder(), folder);
    QCOMPARE(list.pattern(), pattern);
    QCOMPARE(entries(list), names);
}

void TestFileList::startsOnWorkingFolder()
{
    QVERIFY(QDir::setCurrent(m_home->driveC() + QStringLiteral("/tools")));
    FileList list(QStringLiteral("cdda.exe"));
    QCOMPARE(list.folder(), QStringLiteral("c:\\tools"));
    QCOMPARE(entries(list), QStringList{"CDDA.EXE"});
}

void TestFileList::entryFitsOneLine()
{
    FileList list(QStringLiteral("cdda.exe"));
    list.setFont(designFont(QStringLiteral("MS Sans Serif"), 8.25, true));
    list.resize(twips::size(2775, 255));
    list.setFolder(QStringLiteral("c:\\tools"));
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QCOMPARE(entries(list).size(), 1);

    const QRect line = list.visualItemRect(list.item(0));
    QVERIFY2(list.viewport()->rect().contains(line), qPrintable(QStringLiteral("line %1,%2 %3x%4 in %5x%6")
             .arg(line.x()).arg(line.y()).arg(line.width()).arg(line.height())
             .arg(list.viewport()->width()).arg(list.viewport()->height())));
    QVERIFY(line.height() >= list.fontMetrics().height());
    QVERIFY(line.width() >= list.fontMetrics().horizontalAdvance(QStringLiteral("CDDA.EXE")));
}

QTEST_MAIN(TestFileList)
#include "tst_filelist.moc"

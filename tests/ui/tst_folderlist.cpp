// The folder list: what it starts on, what opens a folder and what only
// highlights a line, and the folders and drives it refuses while staying put.
#include "tests/support/stuckdrive.h"
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/folderlist.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The lines once the folder has been read, as the event loop brings them.
QStringList lineTexts(FolderList &list)
{
    if (list.isReading())
        QSignalSpy(&list, &FolderList::filled).wait(30000);
    QStringList texts;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        texts.append(list.model()->index(i, 0).data().toString());
    return texts;
}

int rowOf(FolderList &list, const QString &text)
{
    return lineTexts(list).indexOf(text);
}

QRect lineRect(const FolderList &list, int row)
{
    return list.visualRect(list.model()->index(row, 0));
}

// As a mouse does it: a click, then the second press as a double click.
void doubleClick(FolderList &list, int row)
{
    QVERIFY(row >= 0);
    const QPoint at = lineRect(list, row).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(list.viewport(), Qt::LeftButton, {}, at);
}

} // namespace

class TestFolderList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startsOnWorkingFolder();
    void doubleClickOpens_data();
    void doubleClickOpens();
    void highlightChangesNothing();
    void refusedOpenStaysPut_data();
    void refusedOpenStaysPut();
    void setFolder();
    void setDrive_data();
    void setDrive();
    void driveThatDoesNotAnswer();
    void readableByScreenReaders();

private:
    void showList(FolderList &list);

    std::unique_ptr<TestHome> m_home;
    QString m_startDir;
};

void TestFolderList::init()
{
    m_startDir = QDir::currentPath();
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    for (const char *folder : {"cdda/sub/deeper", "cdda/Other", "cdda/a\"b"})
        QVERIFY(QDir().mkpath(m_home->driveC() + u'/' + QString::fromUtf8(folder)));
    QVERIFY(QDir::setCurrent(m_home->driveC() + QStringLiteral("/cdda")));
}

void TestFolderList::cleanup()
{
    QDir::setCurrent(m_startDir);
    m_home.reset();
}

void TestFolderList::showList(FolderList &list)
{
    list.resize(185, 122); // 2775 x 1830 twips
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
}

void TestFolderList::startsOnWorkingFolder()
{
    FolderList list;
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(lineTexts(list), (QStringList{"c:\\", "cdda", "a\"b", "Other", "sub"}));
    QCOMPARE(list.currentFolderRow(), 1);
    QCOMPARE(list.currentIndex().row(), 1);
}

void TestFolderList::doubleClickOpens_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("folder inside") << "sub" << "c:\\cdda\\sub" << QStringList{"c:\\", "cdda", "sub", "deeper"};
    QTest::newRow("drive root above") << "c:\\" << "c:\\"
                                      << QStringList{"c:\\", "cdda", "l3enc", "windows"};
    QTest::newRow("current folder, read again") << "cdda" << "c:\\cdda"
                                                << QStringList{"c:\\", "cdda", "a\"b", "new", "Other", "sub"};
}

void TestFolderList::doubleClickOpens()
{
    QFETCH(QString, line);
    QFETCH(QString, folder);
    QFETCH(QStringList, lines);
    FolderList list;
    showList(list);
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/cdda/new"))); // seen only when read again
    QSignalSpy changed(&list, &FolderList::folderChanged);

    doubleClick(list, rowOf(list, line));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toString(), folder);
    QCOMPARE(list.folder(), folder);
    QCOMPARE(lineTexts(list), lines);
    QCOMPARE(list.currentIndex().row(), list.currentFolderRow());
}

void TestFolderList::highlightChangesNothing()
{
    FolderList list;
    showList(list);
    QSignalSpy changed(&list, &FolderList::folderChanged);

    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, lineRect(list, rowOf(list, QStringLiteral("Other"))).center());
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.currentIndex().data().toString(), QStringLiteral("sub"));
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(list.model()->rowCount(), 5);

    // Enter opens the highlighted line.
    QCOMPARE(list.currentIndex().data().toString(), QStringLiteral("a\"b"));
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Down);
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(changed.count(), 1);
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda\\sub"));
}

void TestFolderList::refusedOpenStaysPut_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("reason");
    QTest::newRow("name with a double quote")
        << "a\"b" << "The name \"a\"b\" in c:\\cdda cannot stand in a DOS path: it holds a double quote.";
    QTest::newRow("folder gone since it was listed") << "Other" << "The folder c:\\cdda\\Other does not exist.";
}

void TestFolderList::refusedOpenStaysPut()
{
    QFETCH(QString, line);
    QFETCH(QString, reason);
    FolderList list;
    showList(list);
    QVERIFY(QDir(m_home->driveC() + QStringLiteral("/cdda/Other")).removeRecursively());
    const QStringList before = lineTexts(list);
    QSignalSpy changed(&list, &FolderList::folderChanged);
    QSignalSpy refused(&list, &FolderList::openRefused);

    doubleClick(list, rowOf(list, line));
    QCOMPARE(refused.count(), 1);
    QCOMPARE(refused.first().first().toString(), reason);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(lineTexts(list), before);
}

void TestFolderList::setFolder()
{
    FolderList list;
    QSignalSpy changed(&list, &FolderList::folderChanged);

    QVERIFY(list.setFolder(QStringLiteral("C:\\CDDA\\SUB")).ok());
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda\\sub"));
    QVERIFY(list.setFolder(QStringLiteral("c:\\cdda\\sub\\")).ok()); // the same folder: no change
    QCOMPARE(changed.count(), 1);

    const platform::Status missing = list.setFolder(QStringLiteral("c:\\nowhere"));
    QCOMPARE(missing.error(), QStringLiteral("The folder c:\\nowhere does not exist."));
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda\\sub"));
    QCOMPARE(lineTexts(list), (QStringList{"c:\\", "cdda", "sub", "deeper"}));
    QCOMPARE(changed.count(), 1);
}

void TestFolderList::setDrive_data()
{
    QTest::addColumn<QChar>("letter");
    QTest::addColumn<QString>("folder"); // empty: refused, the list stays
    QTest::addColumn<QString>("reason");
    QTest::newRow("folder drive: its root") << QChar(u'M') << "m:\\" << "";
    QTest::newRow("CD-ROM drive with a disc: its root") << QChar(u'd') << "d:\\" << "";
    QTest::newRow("the list's own drive: stays in its folder") << QChar(u'c') << "c:\\cdda\\sub" << "";
    QTest::newRow("empty CD-ROM drive") << QChar(u'e') << "" << "Drive e: holds no disc that can be read.";
    QTest::newRow("dangling link") << QChar(u'g') << "" << "Drive g: points at";
    QTest::newRow("no such drive") << QChar(u'q') << "" << "There is no drive q:";
}

void TestFolderList::setDrive()
{
    QFETCH(QChar, letter);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    const QString music = m_home->path() + QStringLiteral("/music");
    QVERIFY(QDir().mkpath(music + QStringLiteral("/album")));
    m_home->setDrive(u'm', music);
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 40}};
    QVERIFY(cdimage::writeImage(m_home->path() + QStringLiteral("/disc.cue"), disc).ok());
    m_home->setDrive(u'd', m_home->path() + QStringLiteral("/disc.cue"));
    QFile(m_home->path() + QStringLiteral("/blank.cue")).open(QIODevice::WriteOnly);
    m_home->setDrive(u'e', m_home->path() + QStringLiteral("/blank.cue"));
    m_home->setDrive(u'g', m_home->path() + QStringLiteral("/gone"));

    FolderList list;
    QVERIFY(list.setFolder(QStringLiteral("c:\\cdda\\sub")).ok());
    const QStringList before = lineTexts(list);
    QSignalSpy changed(&list, &FolderList::folderChanged);

    const platform::Status moved = list.setDrive(letter);
    if (folder.isEmpty()) {
        QVERIFY(!moved.ok());
        QVERIFY2(moved.error().startsWith(reason), qPrintable(moved.error()));
        QCOMPARE(list.folder(), QStringLiteral("c:\\cdda\\sub"));
        QCOMPARE(lineTexts(list), before);
        QCOMPARE(changed.count(), 0);
        return;
    }
    QVERIFY2(moved.ok(), qPrintable(moved.error()));
    QCOMPARE(list.folder(), folder);
    QCOMPARE(changed.count(), folder == QStringLiteral("c:\\cdda\\sub") ? 0 : 1);
}

// A CD-ROM drive whose disc does not answer is refused once the bound has
// passed, and the window's events go on meanwhile.
void TestFolderList::driveThatDoesNotAnswer()
{
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 40}};
    QVERIFY(cdimage::writeImage(m_home->path() + QStringLiteral("/disc.cue"), disc).ok());
    m_home->setDrive(u'd', m_home->path() + QStringLiteral("/disc.cue"));
    FolderList list;
    QVERIFY(list.setFolder(QStringLiteral("c:\\cdda\\sub")).ok());
    const StuckDrive stuck;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);

    const platform::Status moved = list.setDrive(u'd');
    QCOMPARE(stuck.waiting(), 1);
    QVERIFY(!moved.ok());
    QCOMPARE(moved.error(), QStringLiteral("Drive d: did not answer within 5 seconds."));
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda\\sub"));
    QVERIFY2(ticks > 0, "no event was processed while the list waited");
}

void TestFolderList::readableByScreenReaders()
{
    FolderList list;
    list.setAccessibleName(QStringLiteral("CDDA folder"));
    showList(list);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&list);
    QVERIFY(accessible);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("CDDA folder"));
    QStringList heard;
    for (int i = 0; i < accessible->childCount(); ++i)
        heard.append(accessible->child(i)->text(QAccessible::Name));
    QCOMPARE(heard, lineTexts(list));
    // Where a line leads, which its indentation shows the eye, or why it
    // cannot be opened.
    QCOMPARE(accessible->child(4)->text(QAccessible::Description), QStringLiteral("c:\\cdda\\sub"));
    QVERIFY(accessible->child(2)->text(QAccessible::Description).endsWith(QStringLiteral("it holds a double quote.")));
}

QTEST_MAIN(TestFolderList)
#include "tst_folderlist.moc"

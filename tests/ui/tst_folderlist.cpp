// The folder list: what it starts on, what opens a folder and what only
// highlights a line, and the folders and drives it refuses while staying put.
#include "tests/support/stuckdrive.h"
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/folderlist.h"

#include "platform/dos/drives.h"
#include "platform/dos/foldertree.h"

#include <QAccessible>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QScopeGuard>

#include <condition_variable>
#include <mutex>

#include <unistd.h>

namespace {

// Holds every read of the folders inside a folder at its start until
// released (or the hold ends), so that a test can act while one is under way.
class HeldReads
{
public:
    HeldReads()
    {
        platform::setBeforeFoldersListedHook([this](const QString &) {
            std::unique_lock lock(m_mutex);
            m_reached = true;
            m_released.wait(lock, [this] { return m_free; });
        });
    }
    ~HeldReads()
    {
        release();
        platform::setBeforeFoldersListedHook({});
    }
    void release()
    {
        const std::lock_guard lock(m_mutex);
        m_free = true;
        m_released.notify_all();
    }
    bool reached()
    {
        const std::lock_guard lock(m_mutex);
        return m_reached;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_free = false;
    bool m_reached = false;
};

// The lines the list shows now.
QStringList shownLines(const FolderList &list)
{
    QStringList texts;
    for (int i = 0; i < list.model()->rowCount(); ++i)
        texts.append(list.model()->index(i, 0).data().toString());
    return texts;
}

// The lines once the folder has been read, as the event loop brings them.
QStringList lineTexts(FolderList &list)
{
    if (list.isReading())
        QSignalSpy(&list, &FolderList::filled).wait(30000);
    return shownLines(list);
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
    void filledLaterShowsWhatTheFolderHolds();
    void folderGoneWhileRead_data();
    void folderGoneWhileRead();
    void respondsWhileReading();
    void keysTypedWhileReadingWaitForTheLines();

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
    if (list.isReading())
        QVERIFY(QSignalSpy(&list, &FolderList::filled).wait(30000));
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

// A folder of a few hundred folders, read off the window's thread, shows
// each line as the folder tree reads it, in its order: names in any case,
// long ones, ones shown in a visible form and ones that cannot be opened.
void TestFolderList::filledLaterShowsWhatTheFolderHolds()
{
    const QString many = m_home->driveC() + QStringLiteral("/many");
    QStringList made;
    for (int i = 0; i < 300; ++i) {
        const QString name = i % 3 == 0   ? QStringLiteral("Folder%1").arg(i)
                             : i % 3 == 1 ? QStringLiteral("folder%1 with a long name past eight").arg(i)
                                          : QStringLiteral("FOLDER%1.EXT").arg(i);
        made.append(name);
    }
    made << QStringLiteral("tab\there") << QStringLiteral("quote\"d") << QStringLiteral("\u00e9t\u00e9");
    made << QStringLiteral("line\nbreak");
    for (const QString &name : std::as_const(made))
        QVERIFY2(QDir().mkpath(many + u'/' + name), qPrintable(name));
    QVERIFY(QDir().mkpath(many + QStringLiteral("/.hidden")));
    m_home->writeFile(QStringLiteral("many/a file"));
    const auto expected = platform::readFolderTree(QStringLiteral("c:\\many"), platform::DriveTable::load().value());
    QVERIFY2(expected.ok(), qPrintable(expected.error()));
    QCOMPARE(expected->lines.size(), 2 + made.size());

    FolderList list;
    QSignalSpy filled(&list, &FolderList::filled);
    QVERIFY(list.setFolder(QStringLiteral("c:\\many")).ok());
    QVERIFY(filled.wait(30000));
    QCOMPARE(list.model()->rowCount(), expected->lines.size());
    for (int i = 0; i < expected->lines.size(); ++i) {
        const platform::FolderLine &line = expected->lines.at(i);
        const QModelIndex index = list.model()->index(i, 0);
        QCOMPARE(index.data().toString(), line.name);
        QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(),
                 line.refusal.isEmpty() ? line.dosFolder : line.refusal);
    }
    QCOMPARE(list.currentIndex().row(), 1);
    QCOMPARE(rowOf(list, QStringLiteral("Folder0")), 2); // before "folder1 with ...", case ignored
    QVERIFY(rowOf(list, QStringLiteral("line^Jbreak")) > 0);
    QVERIFY(list.model()->index(rowOf(list, QStringLiteral("quote\"d")), 0)
                .data(Qt::AccessibleDescriptionRole).toString().endsWith(QStringLiteral("it holds a double quote.")));
    QCOMPARE(rowOf(list, QStringLiteral(".hidden")), -1);
    QCOMPARE(rowOf(list, QStringLiteral("a file")), -1);
}

// A folder that goes, or is locked, after it was opened but before it was
// read: the message an open refused at once gives, and the list goes back
// to the folder it showed.
void TestFolderList::folderGoneWhileRead_data()
{
    QTest::addColumn<bool>("removed"); // else locked
    QTest::addColumn<QString>("reason");
    QTest::newRow("removed") << true << "The folder c:\\cdda\\sub does not exist.";
    QTest::newRow("locked") << false << "The folder c:\\cdda\\sub cannot be read: Permission denied.";
}

void TestFolderList::folderGoneWhileRead()
{
    QFETCH(bool, removed);
    QFETCH(QString, reason);
    if (!removed && geteuid() == 0)
        QSKIP("root reads a folder whatever its mode, and the list reads on a thread that keeps root's powers");
    const QString sub = m_home->driveC() + QStringLiteral("/cdda/sub");
    FolderList list;
    showList(list);
    const QStringList before = lineTexts(list);
    platform::setBeforeFoldersListedHook([&](const QString &hostFolder) {
        if (hostFolder != sub)
            return;
        if (removed)
            QDir(sub).removeRecursively();
        else
            QFile::setPermissions(sub, QFileDevice::WriteOwner);
    });
    const auto restore = qScopeGuard([&] {
        platform::setBeforeFoldersListedHook({});
        QFile::setPermissions(sub, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    QSignalSpy changed(&list, &FolderList::folderChanged);
    QSignalSpy refused(&list, &FolderList::openRefused);

    doubleClick(list, rowOf(list, QStringLiteral("sub")));
    QVERIFY(refused.wait(30000));
    QCOMPARE(refused.first().first().toString(), reason);
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(lineTexts(list), before);
    QCOMPARE(list.currentIndex().row(), list.currentFolderRow());
    // Moved there, then back: a file list that follows the list follows it back.
    QCOMPARE(changed.count(), 2);
    QCOMPARE(changed.last().first().toString(), QStringLiteral("c:\\cdda"));
}

// While a folder is being read the list shows the lines down to it and the
// window goes on: timers run, keys move the highlight, the list repaints.
void TestFolderList::respondsWhileReading()
{
    HeldReads held;
    FolderList list;
    list.resize(185, 122);
    list.show();
    QVERIFY(QTest::qWaitForWindowExposed(&list));
    QVERIFY(list.isReading());
    QCOMPARE(list.folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(shownLines(list), (QStringList{"c:\\", "cdda"}));
    bool ticked = false;
    QTimer::singleShot(0, &list, [&] { ticked = true; });
    QTRY_VERIFY(ticked);
    QTest::keyClick(&list, Qt::Key_Up);
    QCOMPARE(list.currentIndex().row(), 0);
    QVERIFY(!list.grab().isNull());
    QVERIFY(list.isReading());

    QSignalSpy filled(&list, &FolderList::filled);
    held.release();
    QVERIFY(filled.wait(30000));
    QCOMPARE(lineTexts(list), (QStringList{"c:\\", "cdda", "a\"b", "Other", "sub"}));
    QCOMPARE(list.currentIndex().row(), 0); // the highlight stays where the user put it
    QVERIFY(held.reached());
}

// Opening a folder and typing the name of one inside it at once, before its
// folders are read: the name and Return wait for the lines and then find
// and open it, as on a list that filled at once.
void TestFolderList::keysTypedWhileReadingWaitForTheLines()
{
    FolderList list;
    showList(list);
    HeldReads held;

    QTest::keyClick(&list, Qt::Key_Home); // c:\ first, then open it
    QTest::keyClick(&list, Qt::Key_Return);
    QVERIFY(list.isReading());
    QTest::keyClicks(&list, QStringLiteral("cd"));
    QTest::keyClick(&list, Qt::Key_Return);
    QCOMPARE(list.folder(), QStringLiteral("c:\\")); // the keys wait

    QSignalSpy changed(&list, &FolderList::folderChanged);
    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(list.folder(), QStringLiteral("c:\\cdda"), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!list.isReading(), 30000);
    QCOMPARE(lineTexts(list), (QStringList{"c:\\", "cdda", "a\"b", "Other", "sub"}));
    QCOMPARE(changed.count(), 1);
}

QTEST_MAIN(TestFolderList)
#include "tst_folderlist.moc"

// What a folder list shows of a DOS folder: the folders above it, the folder
// itself and the folders inside it, and the folders it cannot show.
#include "platform/dos/drives.h"
#include "platform/dos/foldertree.h"
#include "tests/support/latin1folder.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"
#include "tools/mkcdimage/cdimage.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTest>

#include <optional>

#include <unistd.h>

using namespace platform;

namespace {

// A line as "  open cdda": two blanks per level, the icon it shows, its name.
QStringList described(const FolderTree &tree)
{
    QStringList lines;
    for (const FolderLine &line : tree.lines) {
        const char *icon = line.kind == FolderLine::Kind::Inside ? "closed" : "open";
        lines.append(QString(2 * line.depth, u' ') + QLatin1String(icon) + u' ' + line.name);
    }
    return lines;
}

} // namespace

class TestFolderTree : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void linesOfFolder_data();
    void linesOfFolder();
    void folderGoneAfterItsPath_data();
    void folderGoneAfterItsPath();
    void unfitNamesCannotBeOpened();
    void refusedFolders_data();
    void refusedFolders();
    void unreadableFolder();
    void cdromDriveShowsItsRoot();
    void startingFolder();

private:
    std::unique_ptr<TestHome> m_home;
    QString m_startDir;
};

void TestFolderTree::init()
{
    m_startDir = QDir::currentPath();
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    for (const char *folder : {"Tools/cdda/sub", "Tools/cdda/Zeta", "Tools/cdda/alpha", "Tools/cdda/.hidden"})
        QVERIFY(QDir().mkpath(m_home->driveC() + u'/' + QLatin1String(folder)));
    m_home->writeFile(QStringLiteral("Tools/cdda/cdda.exe"), "x");
}

void TestFolderTree::cleanup()
{
    QDir::setCurrent(m_startDir);
    m_home.reset();
}

void TestFolderTree::linesOfFolder_data()
{
    QTest::addColumn<QString>("dosFolder");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QStringList>("lines");

    const QStringList cdda{"open c:\\",       "  open Tools",    "    open cdda",
                           "      closed alpha", "      closed sub", "      closed Zeta"};
    QTest::newRow("folder") << "c:\\Tools\\cdda" << "c:\\Tools\\cdda" << cdda;
    QTest::newRow("other case, host's names kept") << "C:\\TOOLS\\CDDA" << "c:\\Tools\\cdda" << cdda;
    QTest::newRow("trailing backslash, slashes, ..")
        << "c:/tools/cdda/sub/..\\" << "c:\\Tools\\cdda" << cdda;
    QTest::newRow("without drive: the current one") << "\\Tools\\cdda" << "c:\\Tools\\cdda" << cdda;
    QTest::newRow("empty folder")
        << "c:\\tools\\cdda\\sub" << "c:\\Tools\\cdda\\sub"
        << QStringList{"open c:\\", "  open Tools", "    open cdda", "      open sub"};
    QTest::newRow("drive root") << "c:\\" << "c:\\"
                                << QStringList{"open c:\\", "  closed cdda", "  closed l3enc", "  closed Tools",
                                               "  closed windows"};
    QTest::newRow("drive without backslash") << "C:" << "c:\\"
                                             << QStringList{"open c:\\", "  closed cdda", "  closed l3enc",
                                                            "  closed Tools", "  closed windows"};
}

void TestFolderTree::linesOfFolder()
{
    QFETCH(QString, dosFolder);
    QFETCH(QString, folder);
    QFETCH(QStringList, lines);
    QVERIFY(QDir::setCurrent(m_home->driveC()));
    const Result<FolderTree> tree = readFolderTree(dosFolder, DriveTable::load().value());
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    QCOMPARE(tree->folder, folder);
    QCOMPARE(described(tree.value()), lines);
    // Each line opens its own folder; the current one is the folder itself.
    QCOMPARE(tree->lines.at(tree->currentLine()).dosFolder, folder);
    QCOMPARE(tree->lines.first().dosFolder, QStringLiteral("c:\\"));
    for (const FolderLine &line : tree->lines)
        QCOMPARE(line.kind == FolderLine::Kind::Current, line.dosFolder == folder);

    // Read in two steps, as a list that fills later does: the same lines.
    const Result<FolderTree> path = readFolderPath(dosFolder, DriveTable::load().value());
    QVERIFY2(path.ok(), qPrintable(path.error()));
    QCOMPARE(path->folder, folder);
    QCOMPARE(path->lines.size(), tree->currentLine() + 1);
    const Result<QList<FolderLine>> inside = readFoldersInside(path.value());
    QVERIFY2(inside.ok(), qPrintable(inside.error()));
    FolderTree joined = path.value();
    joined.lines += inside.value();
    QCOMPARE(described(joined), lines);
}

void TestFolderTree::folderGoneAfterItsPath_data()
{
    QTest::addColumn<bool>("fileInstead");
    QTest::addColumn<QString>("message");
    QTest::newRow("removed") << false << "The folder c:\\Tools\\cdda\\sub does not exist.";
    QTest::newRow("a file in its place") << true << "c:\\Tools\\cdda\\sub is not a folder.";
}

void TestFolderTree::folderGoneAfterItsPath()
{
    QFETCH(bool, fileInstead);
    QFETCH(QString, message);
    const Result<FolderTree> path = readFolderPath(QStringLiteral("c:\\tools\\cdda\\sub"), DriveTable::load().value());
    QVERIFY2(path.ok(), qPrintable(path.error()));
    const QString sub = m_home->driveC() + QStringLiteral("/Tools/cdda/sub");
    QVERIFY(QDir(sub).removeRecursively());
    if (fileInstead)
        m_home->writeFile(QStringLiteral("Tools/cdda/sub"), "x");
    const Result<QList<FolderLine>> inside = readFoldersInside(path.value());
    QVERIFY(!inside.ok());
    QCOMPARE(inside.error(), message);
}

void TestFolderTree::unfitNamesCannotBeOpened()
{
    for (const char *name : {"a\"b", "a\\b", "bell\x07", "fine"})
        QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/odd/") + QString::fromUtf8(name)));
    const Result<FolderTree> tree = readFolderTree(QStringLiteral("c:\\odd"), DriveTable::load().value());
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    // Shown visibly, in name order; only the fit one opens.
    QCOMPARE(described(tree.value()).mid(2), (QStringList{"    closed a\"b", "    closed a\\b", "    closed bell^G",
                                                          "    closed fine"}));
    for (const FolderLine &line : tree->lines.mid(2, 3)) {
        QVERIFY(line.dosFolder.isEmpty());
        QVERIFY2(line.refusal.startsWith(QStringLiteral("The name \"") + line.name + QStringLiteral("\" in c:\\odd")),
                 qPrintable(line.refusal));
    }
    QCOMPARE(tree->lines.at(2).refusal,
             QStringLiteral("The name \"a\"b\" in c:\\odd cannot stand in a DOS path: it holds a double quote."));
    QCOMPARE(tree->lines.last().dosFolder, QStringLiteral("c:\\odd\\fine"));
    QVERIFY(tree->lines.last().refusal.isEmpty());
}

void TestFolderTree::refusedFolders_data()
{
    QTest::addColumn<QString>("dosFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("missing") << "c:\\nowhere" << "The folder c:\\nowhere does not exist.";
    QTest::newRow("a file") << "c:\\tools\\cdda\\cdda.exe" << "c:\\tools\\cdda\\cdda.exe is not a folder.";
    QTest::newRow("no such drive") << "q:\\" << "There is no drive q:";
    QTest::newRow("dangling drive") << "m:\\" << "Drive m: points at";
    QTest::newRow("empty CD-ROM drive") << "e:\\" << "Drive e: holds no disc that can be read.";
    QTest::newRow("name with a double quote") << "c:\\a\"b" << "cannot stand in a DOS path: it holds a double quote.";
}

void TestFolderTree::refusedFolders()
{
    QFETCH(QString, dosFolder);
    QFETCH(QString, message);
    m_home->setDrive(u'm', m_home->path() + QStringLiteral("/gone"));
    const QString emptyImage = m_home->path() + QStringLiteral("/empty.cue");
    QFile(emptyImage).open(QIODevice::WriteOnly);
    m_home->setDrive(u'e', emptyImage);
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/a\"b")));

    const Result<FolderTree> tree = readFolderTree(dosFolder, DriveTable::load().value());
    QVERIFY(!tree.ok());
    QVERIFY2(tree.error().startsWith(message) || tree.error().endsWith(message), qPrintable(tree.error()));
}

void TestFolderTree::unreadableFolder()
{
    const QString locked = m_home->driveC() + QStringLiteral("/locked");
    QVERIFY(QDir().mkpath(locked));
    QFile::setPermissions(locked, QFileDevice::WriteOwner);
    const auto restore = qScopeGuard([&] { QFile::setPermissions(locked, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner); });
    // Read where modes hold, root's look too.
    std::optional<Result<FolderTree>> tree;
    const DriveTable table = DriveTable::load().value();
    QString why;
    if (!writefaults::runHeldByModes([&] { tree = readFolderTree(QStringLiteral("c:\\locked"), table); }, &why))
        QSKIP(qPrintable(why));
    QVERIFY(tree && !tree->ok());
    QCOMPARE(tree->error(), QStringLiteral("The folder c:\\locked cannot be read: Permission denied."));
}

void TestFolderTree::cdromDriveShowsItsRoot()
{
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 40}};
    const QString image = m_home->path() + QStringLiteral("/disc.cue");
    QVERIFY(cdimage::writeImage(image, disc).ok());
    m_home->setDrive(u'd', image);
    const DriveTable table = DriveTable::load().value();

    const Result<FolderTree> tree = readFolderTree(QStringLiteral("D:"), table);
    QVERIFY2(tree.ok(), qPrintable(tree.error()));
    QCOMPARE(tree->folder, QStringLiteral("d:\\"));
    QCOMPARE(described(tree.value()), QStringList{"open d:\\"});
    QVERIFY(!readFolderTree(QStringLiteral("d:\\music"), table).ok());
}

void TestFolderTree::startingFolder()
{
    const DriveTable table = DriveTable::load().value();
    QVERIFY(QDir::setCurrent(m_home->driveC() + QStringLiteral("/Tools/cdda")));
    QCOMPARE(platform::startingFolder(table).value(), QStringLiteral("c:\\Tools\\cdda"));

    // A working folder that cannot be used starts the lists on the first
    // fixed disk's root.
    const QByteArray latin1 = latin1folder::make(m_home->driveC());
    if (latin1.isEmpty())
        QSKIP("The file system takes no name that is not UTF-8 text.");
    const auto removeIt = qScopeGuard([&] {
        QDir::setCurrent(m_startDir);
        latin1folder::remove(latin1);
    });
    QCOMPARE(::chdir(latin1.constData()), 0);
    QCOMPARE(platform::startingFolder(table).value(), QStringLiteral("c:\\"));
}

QTEST_GUILESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"

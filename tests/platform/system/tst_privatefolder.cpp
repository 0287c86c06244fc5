// The private-folder rule: which folder chains others could change, judged
// from their status alone, and the walk that judges a real path.
#include "platform/system/privatefolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uid_t kMe = 1000;
constexpr uid_t kNobody = 65534;

// "path owner mode", the mode in octal.
platform::FolderStatus folder(const char *text)
{
    const QStringList parts = QString::fromLatin1(text).split(u' ');
    return {parts.at(0), uid_t(parts.at(1).toUInt()), mode_t(parts.at(2).toUInt(nullptr, 8)) | S_IFDIR};
}

QList<platform::FolderStatus> chain(std::initializer_list<const char *> texts)
{
    QList<platform::FolderStatus> folders;
    for (const char *text : texts)
        folders.append(folder(text));
    return folders;
}

bool setMode(const QString &path, mode_t mode)
{
    return ::chmod(QFile::encodeName(path).constData(), mode) == 0;
}

} // namespace

Q_DECLARE_METATYPE(QList<platform::FolderStatus>)

class TestPrivateFolder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void judgesChain_data();
    void judgesChain();
    void judgesLinks_data();
    void judgesLinks();
    void walksTheRealPath_data();
    void walksTheRealPath();
};

void TestPrivateFolder::judgesChain_data()
{
    QTest::addColumn<QList<platform::FolderStatus>>("folders");
    QTest::addColumn<uint>("user");
    QTest::addColumn<QString>("reason");

    const auto row = [](const char *name, std::initializer_list<const char *> texts, uid_t user, const char *reason) {
        QTest::newRow(name) << chain(texts) << uint(user) << QString::fromUtf8(reason);
    };
    row("own folder in the home", {"/ 0 755", "/home 0 755", "/home/me 1000 700", "/home/me/temp 1000 700"}, kMe, "");
    row("own folder in sticky /tmp", {"/ 0 755", "/tmp 0 1777", "/tmp/job 1000 700"}, kMe, "");
    row("root's folder", {"/ 0 755", "/var 0 755"}, kMe, "");
    row("group-shared folder", {"/ 0 755", "/srv 0 755", "/srv/shared 1000 2775"}, kMe,
        "others can write in it (permissions 2775)");
    row("folder anyone may write", {"/ 0 755", "/home/me/open 1000 777"}, kMe,
        "others can write in it (permissions 0777)");
    row("sticky /tmp itself", {"/ 0 755", "/tmp 0 1777"}, kMe, "others can write in it (permissions 1777)");
    row("another user's folder", {"/ 0 755", "/home/alice 1001 700"}, kMe,
        "it belongs to another user (user id 1001)");
    row("on the way: group-writable, not sticky", {"/ 0 755", "/srv/shared 0 2775", "/srv/shared/me 1000 700"}, kMe,
        "/srv/shared, a folder on its way, lets others rename its entries (permissions 2775)");
    row("on the way: another user's", {"/ 0 755", "/home/alice 1001 755", "/home/alice/me 1000 700"}, kMe,
        "/home/alice, a folder on its way, lets others rename its entries (it belongs to user id 1001)");
    row("on the way: sticky, its entry another user's",
        {"/ 0 755", "/tmp 0 1777", "/tmp/alice 1001 755", "/tmp/alice/me 1000 700"}, kMe,
        "/tmp/alice, a folder on its way, lets others rename its entries (it belongs to user id 1001)");
    row("on the way: sticky and group-writable, entries the user's",
        {"/ 0 755", "/srv/drop 0 3775", "/srv/drop/me 1000 700"}, kMe, "");
    row("the nearest fault is named", {"/ 0 777", "/a 1001 755", "/a/b 1000 700"}, kMe,
        "/a, a folder on its way, lets others rename its entries (it belongs to user id 1001)");
    row("root: a user's folder on the way", {"/ 0 755", "/home/me 1000 700", "/home/me/temp 0 700"}, 0,
        "/home/me, a folder on its way, lets others rename its entries (it belongs to user id 1000)");
    row("root: its own folders", {"/ 0 755", "/root 0 700", "/root/temp 0 700"}, 0, "");
}

void TestPrivateFolder::judgesChain()
{
    QFETCH(QList<platform::FolderStatus>, folders);
    QFETCH(uint, user);
    QFETCH(QString, reason);
    QCOMPARE(platform::whyFolderNotPrivate(folders, uid_t(user)), reason);
}

void TestPrivateFolder::judgesLinks_data()
{
    QTest::addColumn<QList<platform::FolderStatus>>("folders"); // down to the one that holds the link
    QTest::addColumn<uint>("linkOwner");
    QTest::addColumn<QString>("reason"); // after "/x/link, a link on its way, can be replaced by others: "

    const auto row = [](const char *name, std::initializer_list<const char *> texts, uid_t owner, const char *reason) {
        QTest::newRow(name) << chain(texts) << uint(owner) << QString::fromUtf8(reason);
    };
    row("own link in an own folder", {"/ 0 755", "/x 1000 700"}, kMe, "");
    row("root's link in root's folder", {"/ 0 755", "/x 0 755"}, kMe, "");
    row("another user's link in an own folder", {"/ 0 755", "/x 1000 700"}, 1001, "");
    row("own link in a sticky folder", {"/ 0 755", "/x 0 1777"}, kMe, "");
    row("another user's link in a sticky folder", {"/ 0 755", "/x 0 1777"}, 1001,
        "others can write in /x (permissions 1777)");
    row("own link in a group-shared folder", {"/ 0 755", "/x 1000 2775"}, kMe,
        "others can write in /x (permissions 2775)");
    row("own link in another user's folder", {"/ 0 755", "/x 1001 755"}, kMe,
        "/x belongs to another user (user id 1001)");
    row("own link below a folder anyone may write", {"/ 0 755", "/o 0 777", "/o/x 1000 700"}, kMe,
        "/o, a folder on its way, lets others rename its entries (permissions 0777)");
}

void TestPrivateFolder::judgesLinks()
{
    QFETCH(QList<platform::FolderStatus>, folders);
    QFETCH(uint, linkOwner);
    QFETCH(QString, reason);
    const platform::LinkOnTheWay link{folders.last().path + QStringLiteral("/link"), uid_t(linkOwner), folders};
    const QString why = platform::whyLinkNotPrivate(link, kMe);
    QCOMPARE(why, reason.isEmpty() ? QString()
                                   : link.path + QStringLiteral(", a link on its way, can be replaced by others: ") + reason);
}

void TestPrivateFolder::walksTheRealPath_data()
{
    // The layout under a private base: "mine" (0700) in "above"; see the test.
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("judged"); // the folder judged, under the base
    QTest::addColumn<QString>("reason"); // %b: the base's real path
    QTest::newRow("own folder") << "plain" << "above/mine" << "";
    QTest::newRow("own folder, group may write") << "group" << "above/mine" << "others can write in it (permissions 0770)";
    QTest::newRow("a link to a shared folder is judged by the folder")
        << "link to shared" << "link" << "others can write in it (permissions 0777)";
    // Whoever may replace the link decides where the path leads.
    QTest::newRow("a link in a shared folder to a private one")
        << "link in shared" << "above/link"
        << "%b/above/link, a link on its way, can be replaced by others: others can write in %b/above (permissions 0777)";
    QTest::newRow("own link in a sticky folder to a private one") << "link in sticky" << "above/link/mine" << "";
    QTest::newRow("another user's link in a sticky folder")
        << "other's link in sticky" << "above/link/mine"
        << "%b/above/link, a link on its way, can be replaced by others: others can write in %b/above (permissions 1777)";
    QTest::newRow("a folder on the way that anyone may write")
        << "open above" << "above/mine" << "%b/above, a folder on its way, lets others rename its entries (permissions 0777)";
    QTest::newRow("sticky folder on the way") << "sticky above" << "above/mine" << "";
    QTest::newRow("sticky folder on the way, entry another user's")
        << "other's in sticky" << "above/theirs/mine"
        << "%b/above/theirs, a folder on its way, lets others rename its entries (it belongs to user id 65534)";
    QTest::newRow("missing") << "plain" << "above/none" << "its path cannot be followed: No such file or directory";
}

void TestPrivateFolder::walksTheRealPath()
{
    QFETCH(QString, layout);
    QFETCH(QString, judged);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    if (const QString why = platform::whyNotPrivate(dir.path()); !why.isEmpty())
        QSKIP(qPrintable(QStringLiteral("the test's temporary folder is not private: ") + why));
    const QString base = QFileInfo(dir.path()).canonicalFilePath();
    const QString above = base + QStringLiteral("/above");
    QVERIFY(QDir().mkpath(above + QStringLiteral("/mine")));
    QVERIFY(setMode(above + QStringLiteral("/mine"), 0700));
    if (layout == QStringLiteral("group")) {
        QVERIFY(setMode(above + QStringLiteral("/mine"), 0770));
    } else if (layout == QStringLiteral("link to shared")) {
        QVERIFY(setMode(above + QStringLiteral("/mine"), 0777));
        QVERIFY(QFile::link(above + QStringLiteral("/mine"), base + QStringLiteral("/link")));
    } else if (layout == QStringLiteral("link in shared")) {
        QVERIFY(QDir().mkpath(base + QStringLiteral("/elsewhere")));
        QVERIFY(QFile::link(base + QStringLiteral("/elsewhere"), above + QStringLiteral("/link")));
        QVERIFY(setMode(above, 0777));
    } else if (layout == QStringLiteral("link in sticky") || layout == QStringLiteral("other's link in sticky")) {
        QVERIFY(QDir().mkpath(base + QStringLiteral("/elsewhere/mine")));
        QVERIFY(QFile::link(QStringLiteral("../elsewhere"), above + QStringLiteral("/link"))); // relative, as ln -s makes it
        QVERIFY(setMode(above, 01777));
        if (layout.startsWith(QStringLiteral("other's"))) {
            if (geteuid() != 0)
                QSKIP("only root can make a link of another user's");
            QCOMPARE(::lchown(QFile::encodeName(above + QStringLiteral("/link")).constData(), kNobody, kNobody), 0);
        }
    } else if (layout == QStringLiteral("open above")) {
        QVERIFY(setMode(above, 0777));
    } else if (layout == QStringLiteral("sticky above")) {
        QVERIFY(setMode(above, 01777));
    } else if (layout == QStringLiteral("other's in sticky")) {
        if (geteuid() != 0)
            QSKIP("only root can make a folder of another user's");
        QVERIFY(setMode(above, 01777));
        QVERIFY(QDir().mkpath(above + QStringLiteral("/theirs/mine")));
        QCOMPARE(::chown(QFile::encodeName(above + QStringLiteral("/theirs")).constData(), kNobody, kNobody), 0);
    }
    QCOMPARE(platform::whyNotPrivate(base + u'/' + judged), reason.replace(QStringLiteral("%b"), base));

    // The descriptor stands at the folder judged.
    const platform::Result<platform::OpenedFolder> opened = platform::openRealFolder(base + u'/' + judged);
    if (opened) {
        struct stat byDescriptor {};
        struct stat byName {};
        QCOMPARE(::fstat(opened->fd, &byDescriptor), 0);
        ::close(opened->fd);
        QCOMPARE(::stat(QFile::encodeName(base + u'/' + judged).constData(), &byName), 0);
        QCOMPARE(byDescriptor.st_ino, byName.st_ino);
        QCOMPARE(opened->chain.last().path, QFileInfo(base + u'/' + judged).canonicalFilePath());
    }
}

QTEST_GUILESS_MAIN(TestPrivateFolder)
#include "tst_privatefolder.moc"

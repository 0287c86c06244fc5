// The programs' icons and pictures as pngIcon and pngPixmap read them: the
// same pictures as Qt's own way of reading them, and no image plugin loaded
// for it.
#include "ui/pngicon.h"

#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QPixmap>
#include <QTemporaryDir>
#include <QTest>

// The icons are compiled into the windows' libraries.
static void registerIcons()
{
    Q_INIT_RESOURCE(ripstatn);
    Q_INIT_RESOURCE(about);
    Q_INIT_RESOURCE(setup);
}

namespace {

const char *const kIcons[] = {":/ripstatn/ripstatn.png", ":/ripstatn/cderror.png", ":/ripstatn/trackinfo.png",
                              ":/ripstatn/cdplayer.png", ":/about/about.png", ":/setup/setup.png",
                              ":/setup/emblem.png"};

bool imagePluginLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("/imageformats/");
}

} // namespace

class TestPngIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    // First: reading the pictures the ordinary way loads the plugins.
    void loadsNoImagePlugin();
    void samePicturesAsQIcon_data();
    void samePicturesAsQIcon();
    void unreadablePictureGivesNullIcon_data();
    void unreadablePictureGivesNullIcon();
};

void TestPngIcon::initTestCase()
{
    registerIcons();
}

void TestPngIcon::loadsNoImagePlugin()
{
    const QDir plugins(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (plugins.isEmpty(QDir::Files))
        QSKIP("no image plugin is installed, so none could be loaded");
    if (imagePluginLoaded())
        QSKIP("an image plugin was loaded before the test");
    for (const char *icon : kIcons) {
        QVERIFY(!pngIcon(QString::fromLatin1(icon)).pixmap(32).isNull());
        QVERIFY(!pngPixmap(QString::fromLatin1(icon)).isNull());
    }
    QVERIFY(!imagePluginLoaded());
}

void TestPngIcon::samePicturesAsQIcon_data()
{
    QTest::addColumn<QString>("path");
    for (const char *icon : kIcons)
        QTest::newRow(icon) << QString::fromLatin1(icon);
}

void TestPngIcon::samePicturesAsQIcon()
{
    QFETCH(QString, path);
    const QIcon read = pngIcon(path);
    const QIcon expected(path);
    QCOMPARE(read.availableSizes(), expected.availableSizes());
    // At its own size and scaled, as a window's icon is for the title bar.
    for (const int size : {32, 16, 48})
        QCOMPARE(read.pixmap(size).toImage(), expected.pixmap(size).toImage());
    QCOMPARE(pngPixmap(path).toImage(), QPixmap(path).toImage());
}

void TestPngIcon::unreadablePictureGivesNullIcon_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("not a PNG") << QByteArray("GIF89a not a picture");
    QTest::newRow("cut short") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
}

void TestPngIcon::unreadablePictureGivesNullIcon()
{
    QFETCH(QByteArray, content);
    const QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("picture.png"));
    if (!content.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QVERIFY(pngIcon(path).isNull());
    QVERIFY(pngPixmap(path).isNull());
}

QTEST_MAIN(TestPngIcon)
#include "tst_pngicon.moc"

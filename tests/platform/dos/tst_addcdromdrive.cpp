#include "platform/dos/drives.h"
#include "tests/support/testhome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

// A disc image or device joins the drive table as the first letter from d:
// on that has no link, whatever the other links are.
class TestAddCdRomDrive : public QObject
{
    Q_OBJECT

private slots:
    void takesFirstFreeLetter_data();
    void takesFirstFreeLetter();
    void relativeTargetIsLinkedAbsolute();
    void refusals_data();
    void refusals();
};

void TestAddCdRomDrive::takesFirstFreeLetter_data()
{
    // Links before the call: letter and what it points at ("image", "folder",
    // "missing" for a dangling link).
    QTest::addColumn<QStringList>("links");
    QTest::addColumn<QChar>("expected");
    QTest::newRow("fresh home") << QStringList{} << QChar(u'd');
    QTest::newRow("d: holds a disc") << QStringList{"d:image"} << QChar(u'e');
    QTest::newRow("d: is a folder") << QStringList{"d:folder"} << QChar(u'e');
    QTest::newRow("a dangling d: keeps its letter") << QStringList{"d:missing"} << QChar(u'e');
    QTest::newRow("a gap") << QStringList{"d:image", "e:folder", "g:image"} << QChar(u'f');
    QTest::newRow("only y: left") << [] {
        QStringList all;
        for (char16_t l = u'd'; l < u'y'; ++l)
            all << QString(QChar(l)) + QStringLiteral(":folder");
        return all;
    }() << QChar(u'y');
}

void TestAddCdRomDrive::takesFirstFreeLetter()
{
    QFETCH(QStringList, links);
    QFETCH(QChar, expected);
    TestHome home;
    QVERIFY(home.isValid());
    const QString image = home.writeFile(QStringLiteral("discs/album.cue"), "FILE \"album.bin\" BINARY\r\n");
    const QString folder = home.driveC() + QStringLiteral("/discs");
    for (const QString &link : links) {
        const QString what = link.mid(2);
        const QString target = what == QLatin1String("image") ? image
                               : what == QLatin1String("folder") ? folder
                                                                 : home.path() + QStringLiteral("/gone.cue");
        QVERIFY(QFile::link(target, home.dosdevices() + u'/' + link.left(2)));
    }

    const platform::Result<QChar> letter = platform::addCdRomDrive(home.dosdevices(), image);
    QVERIFY2(letter.ok(), qPrintable(letter.error()));
    QCOMPARE(letter.value(), expected);
    const auto table = platform::DriveTable::read(home.dosdevices());
    QVERIFY(table.ok());
    const auto drive = table->drive(expected);
    QVERIFY2(drive.ok(), qPrintable(drive.error()));
    QCOMPARE(drive->kind, platform::DriveKind::CdRom);
    QCOMPARE(drive->target, image);
    // The links there before are untouched.
    for (const QString &link : links)
        QVERIFY(QFileInfo(home.dosdevices() + u'/' + link.left(2)).isSymLink());
}

void TestAddCdRomDrive::relativeTargetIsLinkedAbsolute()
{
    TestHome home;
    QVERIFY(home.isValid());
    const QString image = home.writeFile(QStringLiteral("demo.cue"), "FILE \"demo.bin\" BINARY\r\n");
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(home.driveC()));
    const platform::Result<QChar> letter = platform::addCdRomDrive(home.dosdevices(), QStringLiteral("demo.cue"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY2(letter.ok(), qPrintable(letter.error()));
    QCOMPARE(QFileInfo(home.dosdevices() + QStringLiteral("/d:")).symLinkTarget(), image);
    QVERIFY(QFile::symLinkTarget(home.dosdevices() + QStringLiteral("/d:")).startsWith(u'/'));
}

void TestAddCdRomDrive::refusals_data()
{
    QTest::addColumn<QString>("target"); // under drive_c
    QTest::addColumn<bool>("tableFull");
    QTest::addColumn<QString>("message");
    QTest::newRow("a folder") << "discs" << false << "is neither a CD-ROM device nor a disc image";
    QTest::newRow("a file of another kind") << "discs/notes.txt" << false
                                            << "is neither a CD-ROM device nor a disc image";
    QTest::newRow("a missing image") << "discs/gone.cue" << false << "gone.cue does not exist.";
    QTest::newRow("no letter free") << "discs/album.cue" << true << "has no free letter from d: to y:";
}

void TestAddCdRomDrive::refusals()
{
    QFETCH(QString, target);
    QFETCH(bool, tableFull);
    QFETCH(QString, message);
    TestHome home;
    QVERIFY(home.isValid());
    home.writeFile(QStringLiteral("discs/album.cue"), "FILE \"album.bin\" BINARY\r\n");
    home.writeFile(QStringLiteral("discs/notes.txt"), "notes");
    if (tableFull) {
        for (char16_t l = u'd'; l <= u'y'; ++l)
            QVERIFY(QFile::link(home.driveC(), home.dosdevices() + u'/' + QChar(l) + u':'));
    }
    const QStringList before = QDir(home.dosdevices()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);

    const platform::Result<QChar> letter = platform::addCdRomDrive(home.dosdevices(), home.driveC() + u'/' + target);
    QVERIFY(!letter.ok());
    QVERIFY2(letter.error().contains(message), qPrintable(letter.error()));
    QCOMPARE(QDir(home.dosdevices()).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot), before);
}

QTEST_GUILESS_MAIN(TestAddCdRomDrive)
#include "tst_addcdromdrive.moc"

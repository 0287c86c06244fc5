// The drive list: every drive of the table by its text, the drive it starts
// on, and what a selection and a refresh raise.
#include "tests/support/stuckdrive.h"
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/drivelist.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

QStringList itemTexts(const QComboBox &list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.itemText(i));
    return texts;
}

} // namespace

class TestDriveList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void showsEveryDrive();
    void startsOnWorkingFolderDrive();
    void setDrive();
    void refreshReadsTableAndLabels();
    void driveThatDoesNotAnswer();

private:
    void writeDisc(const QString &name, const QString &volumeLabel);

    std::unique_ptr<TestHome> m_home;
    QString m_startDir;
    QString m_music;
};

void TestDriveList::init()
{
    m_startDir = QDir::currentPath();
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    // The drives of the test alone, whatever optical drives this machine has.
    for (const QChar letter : QStringLiteral("defgh"))
        m_home->removeDrive(letter);
    m_music = m_home->path() + QStringLiteral("/music");
    QVERIFY(QDir().mkpath(m_music));
    m_home->setDrive(u'm', m_music);
    writeDisc(QStringLiteral("audio.cue"), {});
    m_home->setDrive(u'd', m_home->path() + QStringLiteral("/audio.cue"));
    QFile(m_home->path() + QStringLiteral("/blank.cue")).open(QIODevice::WriteOnly);
    m_home->setDrive(u'e', m_home->path() + QStringLiteral("/blank.cue"));
    QVERIFY(QDir::setCurrent(m_home->driveC()));
}

void TestDriveList::cleanup()
{
    QDir::setCurrent(m_startDir);
    m_home.reset();
}

void TestDriveList::writeDisc(const QString &name, const QString &volumeLabel)
{
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 40}};
    if (!volumeLabel.isEmpty())
        disc.tracks.append({cdimage::TrackKind::Data, 30});
    disc.volumeLabel = volumeLabel;
    QVERIFY(cdimage::writeImage(m_home->path() + u'/' + name, disc).ok());
}

void TestDriveList::showsEveryDrive()
{
    DriveList list;
    QCOMPARE(itemTexts(list), (QStringList{"c:", "d: [Audio CD]", "e:", "m:", "z:"}));
    QCOMPARE(list.drive(), QChar(u'c'));
    QCOMPARE(list.driveText(), QStringLiteral("c:"));
}

void TestDriveList::startsOnWorkingFolderDrive()
{
    QVERIFY(QDir::setCurrent(m_music));
    DriveList list;
    QCOMPARE(list.drive(), QChar(u'm'));
}

void TestDriveList::setDrive()
{
    DriveList list;
    QSignalSpy changed(&list, &DriveList::driveChanged);

    list.setDrive(u'D');
    QCOMPARE(list.drive(), QChar(u'd'));
    QCOMPARE(list.driveText(), QStringLiteral("d: [Audio CD]"));
    list.setDrive(u'd'); // already selected
    list.setDrive(u'q'); // no such drive
    QCOMPARE(list.drive(), QChar(u'd'));
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().value<QChar>(), QChar(u'd'));

    // The user's choice raises it too.
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Down);
    QCOMPARE(list.drive(), QChar(u'e'));
    QCOMPARE(changed.count(), 2);

    // A drive linked since the list was filled is found.
    m_home->setDrive(u'n', m_music);
    list.setDrive(u'n');
    QCOMPARE(list.drive(), QChar(u'n'));
    QCOMPARE(changed.count(), 3);
}

void TestDriveList::refreshReadsTableAndLabels()
{
    DriveList list;
    list.setDrive(u'd');
    QSignalSpy changed(&list, &DriveList::driveChanged);

    writeDisc(QStringLiteral("data.cue"), QStringLiteral("MY_DISC"));
    m_home->setDrive(u'd', m_home->path() + QStringLiteral("/data.cue"));
    m_home->setDrive(u'f', m_music); // as with ln -s
    m_home->removeDrive(u'e');
    list.refresh();
    QCOMPARE(itemTexts(list), (QStringList{"c:", "d: [MY_DISC]", "f:", "m:", "z:"}));
    QCOMPARE(list.driveText(), QStringLiteral("d: [MY_DISC]"));
    QCOMPARE(changed.count(), 0);

    // The selected drive gone: back on the working folder's drive.
    m_home->removeDrive(u'd');
    list.refresh();
    QCOMPARE(list.drive(), QChar(u'c'));
    QCOMPARE(changed.count(), 1);
}

// A disc that does not answer leaves its drive without a label once the
// bound has passed; the events go on while the list waits for it.
void TestDriveList::driveThatDoesNotAnswer()
{
    const StuckDrive stuck;
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(50);
    DriveList list;
    QCOMPARE(stuck.waiting(), 1); // filled while d: still had not answered
    QCOMPARE(itemTexts(list), (QStringList{"c:", "d:", "e:", "m:", "z:"}));
    QVERIFY2(ticks > 0, "no event was processed while the list waited");
}

QTEST_MAIN(TestDriveList)
#include "tst_drivelist.moc"

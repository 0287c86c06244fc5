// The setup window: what OK writes from the controls, the checks it makes
// first, the chains of drive, folder and file lists, the enabling of the
// device options, Cancel and the close box, a save that cannot be written,
// and the layout, faces, focus order and access keys.
#include "about/windows/objectnames.h"
#include "setup/savesettings.h"
#include "setup/windows/frmsetup.h"
#include "setup/windows/objectnames.h"
#include "ui/tabcontrol.h"

#include "platform/dos/dospath.h"
#include "settings/settingsfiles.h"
#include "tests/support/captions.h"
#include "tests/support/designface.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/designfont.h"
#include "ui/drivelist.h"
#include "ui/filelist.h"
#include "ui/folderlist.h"
#include "ui/messagebox.h"
#include "ui/sspanel.h"
#include "ui/twips.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidgetItem>
#include <QMenuBar>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace names = objectnames::setup;

namespace {

const QByteArray kDefaultOptions = "0\r\n1\r\n0\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n";
const QByteArray kDefaultTempSettings = "\"c:\\windows\\temp\"\r\n0\r\n";

// Waits, through the event loop, until every list has read its folder.
bool listsFilled(FrmSetup &form)
{
    return !form.listsReading() || QSignalSpy(&form, &FrmSetup::listsFilled).wait(30000);
}

QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8() + "\"\r\n";
}

} // namespace

class TestFrmSetup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void defaultsSaved();
    void defaultsEachTimeIsSaid();
    void checksInOrderWriteNothing();
    void skippedCdCheckSavesAnyDrive();
    void toolAndTempFolderInDriveRoot();
    void deviceNumberFollowsTheSelectedOption_data();
    void deviceNumberFollowsTheSelectedOption();
    void refusedTextWritesNothing();
    void chains();
    void unreadableDriveKeepsTheFolder();
    void unfitFolderNameIsNotOpened();
    void driverOptionsEnableDeviceControls();
    void cancelAndCloseWriteNothing_data();
    void cancelAndCloseWriteNothing();
    void unwritableSaveKeepsTheWindow_data();
    void unwritableSaveKeepsTheWindow();
    void pagesAndMenu();
    void sizeRule();
    void layout();
    void designFaces_data();
    void designFaces();
    void captionsFit();
    void focusOrderAndAccessKeys();
    void pageBehindBuiltWhenShown();
    void pageBehindReadForOk();

private:
    template <typename T>
    T *control(FrmSetup &form, const QString &name)
    {
        T *found = form.findChild<T *>(name);
        if (!found)
            qWarning("no control %s", qPrintable(name));
        return found;
    }
    // Opens the tool folders in the CDDA and L3ENC chains and selects the
    // disc's drive as the CD-ROM drive.
    void locateTools(FrmSetup &form);
    QByteArray startupFile(const QString &name) const;
    void writeStartupFile(const QString &name, const QByteArray &content) const;
    QString startupDos() const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QString m_previousFolder;
    QStringList m_messages;
    QStringList m_titles;
};

void TestFrmSetup::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_home->writeFile(QStringLiteral("cdda/cdda.exe"));
    m_home->writeFile(QStringLiteral("l3enc/L3ENC.EXE")); // case as DOS never cared for it
    m_home->writeFile(QStringLiteral("mp3/keep.txt"));
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 75}, {cdimage::TrackKind::Audio, 75}};
    const QString cue = m_home->path() + QStringLiteral("/disc.cue");
    QVERIFY(cdimage::writeImage(cue, disc));
    m_home->setDrive(u'd', cue);

    // The program is started in the folder of its settings files; the lists
    // start there too.
    m_startup = std::make_unique<StartupFolder>();
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_startup->path()));

    m_messages.clear();
    m_titles.clear();
    messagebox::setProgramTitle(kSetupProgramTitle);
    messagebox::setHandler([this](const QString &title, const QString &text) {
        m_titles.append(title);
        m_messages.append(text);
    });
}

void TestFrmSetup::cleanup()
{
    messagebox::setHandler({});
    QDir::setCurrent(m_previousFolder);
    m_startup.reset();
    m_home.reset();
}

QByteArray TestFrmSetup::startupFile(const QString &name) const
{
    return QFile::exists(m_startup->filePath(name)) ? m_startup->read(name) : QByteArray("(none)");
}

void TestFrmSetup::writeStartupFile(const QString &name, const QByteArray &content) const
{
    QVERIFY(m_startup->write(name, content));
}

QString TestFrmSetup::startupDos() const
{
    return platform::toDosPath(m_startup->path()).value();
}

void TestFrmSetup::locateTools(FrmSetup &form)
{
    QVERIFY(control<FolderList>(form, names::kCddaFolders)->setFolder(QStringLiteral("c:\\cdda")));
    QVERIFY(control<FolderList>(form, names::kL3encFolders)->setFolder(QStringLiteral("C:\\L3ENC")));
    control<DriveList>(form, names::kCdDrives)->setDrive(u'd');
}

void TestFrmSetup::defaultsSaved()
{
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    locateTools(form);
    const QString drive = control<DriveList>(form, names::kCdDrives)->driveText();
    QVERIFY2(drive.startsWith(QStringLiteral("d:")), qPrintable(drive));
    control<QAbstractButton>(form, names::kOkButton)->click();

    QCOMPARE(m_messages, QStringList());
    QCOMPARE(ended.count(), 1);
    QCOMPARE(startupFile(settings::kConfigFileName),
             quoted(QStringLiteral("c:\\cdda")) + quoted(QStringLiteral("c:\\l3enc")) + quoted(startupDos())
                 + quoted(drive) + kDefaultOptions);
    QCOMPARE(startupFile(settings::kTempSettingsFileName), kDefaultTempSettings);
}

void TestFrmSetup::defaultsEachTimeIsSaid()
{
    // Opened again, setup shows its defaults, not what was saved: the
    // title and OK say so where the user meets them.
    FrmSetup form;
    for (const QString &name : {names::kTitle, names::kOkButton}) {
        const QString tip = control<QWidget>(form, name)->toolTip();
        QVERIFY2(tip.startsWith(QStringLiteral("Setup opens with its defaults each time: it reads no settings file.")),
                 qPrintable(tip));
    }
    QVERIFY(control<QWidget>(form, names::kOkButton)->toolTip().contains(QStringLiteral("replacing all that was saved before")));
    QVERIFY(control<QWidget>(form, names::kCancelButton)->toolTip().contains(QStringLiteral("without saving")));
}

void TestFrmSetup::checksInOrderWriteNothing()
{
    // One message per press, the first check that fails, and nothing written.
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    auto *ok = control<QAbstractButton>(form, names::kOkButton);
    ok->click();
    QVERIFY(control<FolderList>(form, names::kCddaFolders)->setFolder(QStringLiteral("c:\\cdda")));
    ok->click();
    QVERIFY(control<FolderList>(form, names::kL3encFolders)->setFolder(QStringLiteral("c:\\l3enc")));
    ok->click(); // the CD-ROM drive list still on the start-up folder's drive, which holds no tracks
    const QStringList expected = {kLocateCdda, kLocateL3enc, kChooseMusicCd};
    QCOMPARE(m_messages, expected);
    QCOMPARE(m_titles, QStringList(3, kSetupProgramTitle));
    QCOMPARE(ended.count(), 0);
    QCOMPARE(QDir(m_startup->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList());
    // The window is as it was: the page in front stays in front.
    QCOMPARE(control<TabControl>(form, names::kTabs)->currentIndex(), 1);
}

void TestFrmSetup::skippedCdCheckSavesAnyDrive()
{
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    locateTools(form);
    control<DriveList>(form, names::kCdDrives)->setDrive(u'c');
    control<QCheckBox>(form, names::kSkipCdBox)->setChecked(true);
    control<QAbstractButton>(form, names::kOkButton)->click();
    QCOMPARE(m_messages, QStringList());
    QCOMPARE(ended.count(), 1);
    QVERIFY(startupFile(settings::kConfigFileName).contains("\r\n\"c:\"\r\n0\r\n"));
    QCOMPARE(startupFile(settings::kTempSettingsFileName), QByteArray("\"c:\\windows\\temp\"\r\n1\r\n"));
}

void TestFrmSetup::toolAndTempFolderInDriveRoot()
{
    m_home->writeFile(QStringLiteral("cdda.exe"));
    FrmSetup form;
    locateTools(form);
    QVERIFY(control<FolderList>(form, names::kCddaFolders)->setFolder(QStringLiteral("c:\\")));
    QCOMPARE(control<FolderList>(form, names::kCddaFolders)->folder(), QStringLiteral("c:\\"));
    QVERIFY(listsFilled(form));
    QCOMPARE(control<FileList>(form, names::kCddaFile)->count(), 1);
    control<QLineEdit>(form, names::kTempFolderBox)->setText(QStringLiteral("c:\\"));
    control<QAbstractButton>(form, names::kOkButton)->click();
    QCOMPARE(m_messages, QStringList());
    QVERIFY(startupFile(settings::kConfigFileName).startsWith("\"c:\\\"\r\n\"c:\\l3enc\"\r\n"));
    QCOMPARE(startupFile(settings::kTempSettingsFileName), QByteArray("\"c:\\\"\r\n0\r\n"));
}

void TestFrmSetup::deviceNumberFollowsTheSelectedOption_data()
{
    QTest::addColumn<QString>("device");  // the device option chosen
    QTest::addColumn<QString>("driver");  // then the driver
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("line13");
    QTest::newRow("Device #: with blanks") << "cdnumset" << "scsi" << " 4 " << QByteArray("4\r\n");
    QTest::newRow("Device #: a fraction") << "cdnumset" << "scsi" << "2.5" << QByteArray("2.5\r\n");
    QTest::newRow("Device #: letters") << "cdnumset" << "scsi" << "abc" << QByteArray("0\r\n");
    QTest::newRow("Device #:, then ATAPI") << "cdnumset" << "atapi" << "3" << QByteArray("3\r\n");
    QTest::newRow("Default, then IDE") << "cdnumdef" << "mscdex" << "3" << QByteArray("0\r\n");
}

void TestFrmSetup::deviceNumberFollowsTheSelectedOption()
{
    QFETCH(QString, device);
    QFETCH(QString, driver);
    QFETCH(QString, typed);
    QFETCH(QByteArray, line13);
    FrmSetup form;
    locateTools(form);
    control<QRadioButton>(form, names::kSetDeviceButton)->setChecked(true);
    control<QLineEdit>(form, names::kDeviceBox)->setText(typed);
    form.findChild<QRadioButton *>(device)->setChecked(true);
    form.findChild<QRadioButton *>(driver)->setChecked(true);
    control<QAbstractButton>(form, names::kOkButton)->click();
    QCOMPARE(m_messages, QStringList());
    const QList<QByteArray> lines = startupFile(settings::kConfigFileName).split('\n');
    QCOMPARE(lines.size(), 14);
    QCOMPARE(lines.at(12) + '\n', line13);
    const QByteArray code = driver == "atapi" ? "2\r" : driver == "mscdex" ? "1\r" : "0\r";
    QCOMPARE(lines.at(9), code);
}

void TestFrmSetup::refusedTextWritesNothing()
{
    writeStartupFile(settings::kConfigFileName, "earlier");
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    locateTools(form);
    control<QLineEdit>(form, names::kTempFolderBox)->setText(QStringLiteral("c:\\my \"temp\""));
    control<QAbstractButton>(form, names::kOkButton)->click();
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).startsWith(QStringLiteral("The temporary folder c:\\my \"temp\" cannot be saved")),
             qPrintable(m_messages.at(0)));
    QCOMPARE(ended.count(), 0);
    QCOMPARE(startupFile(settings::kConfigFileName), QByteArray("earlier"));
    QCOMPARE(startupFile(settings::kTempSettingsFileName), QByteArray("(none)"));
}

void TestFrmSetup::chains()
{
    m_home->writeFile(QStringLiteral("cdda/sub/readme.txt"));
    FrmSetup form;
    auto *cddaFolders = control<FolderList>(form, names::kCddaFolders);
    auto *cddaFile = control<FileList>(form, names::kCddaFile);
    auto *l3encFolders = control<FolderList>(form, names::kL3encFolders);
    auto *l3encFile = control<FileList>(form, names::kL3encFile);
    auto *mp3Folders = control<FolderList>(form, names::kMp3Folders);

    // All lists start on the start-up folder and its drive.
    for (const QString &name : {names::kCddaFolders, names::kL3encFolders, names::kMp3Folders})
        QCOMPARE(control<FolderList>(form, name)->folder(), startupDos());
    for (const QString &name : {names::kCddaDrives, names::kL3encDrives, names::kMp3Drives, names::kCdDrives})
        QCOMPARE(control<DriveList>(form, name)->drive(), startupDos().at(0));
    QVERIFY(listsFilled(form));
    QCOMPARE(cddaFile->count(), 0);

    // Opening the tool's folder shows it once read; a folder inside it empties the list again.
    QVERIFY(cddaFolders->setFolder(QStringLiteral("c:\\cdda")));
    QVERIFY(listsFilled(form));
    QCOMPARE(cddaFile->count(), 1);
    QCOMPARE(cddaFile->item(0)->text(), QStringLiteral("cdda.exe"));
    QVERIFY(cddaFolders->setFolder(QStringLiteral("c:\\cdda\\sub")));
    QVERIFY(listsFilled(form));
    QCOMPARE(cddaFile->count(), 0);

    // Another drive moves the folder list to its current folder and
    // refreshes the file list in the same step.
    m_home->writeFile(QStringLiteral("l3enc.exe"));
    control<DriveList>(form, names::kL3encDrives)->setDrive(u'c');
    QCOMPARE(l3encFolders->folder(), QStringLiteral("c:\\"));
    QVERIFY(listsFilled(form));
    QCOMPARE(l3encFile->count(), 1);

    // The MP3 chain ends at its folder list; the CD-ROM drive moves nothing.
    control<DriveList>(form, names::kMp3Drives)->setDrive(u'c');
    QCOMPARE(mp3Folders->folder(), QStringLiteral("c:\\"));
    control<DriveList>(form, names::kCdDrives)->setDrive(u'd');
    QCOMPARE(cddaFolders->folder(), QStringLiteral("c:\\cdda\\sub"));
    QCOMPARE(l3encFolders->folder(), QStringLiteral("c:\\"));
    QCOMPARE(mp3Folders->folder(), QStringLiteral("c:\\"));
    QCOMPARE(m_messages, QStringList());

    // Bringing the other page forward and back changes no entry.
    const SetupState before = form.state();
    auto *tabs = control<TabControl>(form, names::kTabs);
    tabs->setCurrentIndex(0);
    tabs->setCurrentIndex(1);
    const SetupState after = form.state();
    QCOMPARE(after.cddaFolder, before.cddaFolder);
    QCOMPARE(after.l3encFolder, before.l3encFolder);
    QCOMPARE(after.mp3Folder, before.mp3Folder);
    QCOMPARE(after.cdDriveText, before.cdDriveText);
}

void TestFrmSetup::unreadableDriveKeepsTheFolder()
{
    // An empty CD-ROM drive: an image whose data file is gone.
    cdimage::ImageSpec disc;
    disc.tracks = {{cdimage::TrackKind::Audio, 75}};
    const QString cue = m_home->path() + QStringLiteral("/empty.cue");
    QVERIFY(cdimage::writeImage(cue, disc));
    QVERIFY(QFile::remove(cdimage::binPathFor(cue)));
    m_home->setDrive(u'e', cue);
    FrmSetup form;
    auto *drives = control<DriveList>(form, names::kCddaDrives);
    auto *folders = control<FolderList>(form, names::kCddaFolders);
    QVERIFY(folders->setFolder(QStringLiteral("c:\\cdda")));
    drives->setDrive(u'e');
    QCOMPARE(drives->drive(), QChar(u'c'));
    QCOMPARE(folders->folder(), QStringLiteral("c:\\cdda"));
    QVERIFY(listsFilled(form));
    QCOMPARE(control<FileList>(form, names::kCddaFile)->count(), 1);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QStringLiteral("e:")), qPrintable(m_messages.at(0)));
}

void TestFrmSetup::unfitFolderNameIsNotOpened()
{
    // A folder whose name no settings line can hold: opening it is refused
    // with the list's reason, and the chain stays where it was.
    m_home->writeFile(QStringLiteral("cdda/my \"tools\"/cdda.exe"));
    FrmSetup form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    control<TabControl>(form, names::kTabs)->setCurrentIndex(0);
    auto *folders = control<FolderList>(form, names::kCddaFolders);
    QVERIFY(folders->setFolder(QStringLiteral("c:\\cdda")));
    QVERIFY(listsFilled(form));
    const QModelIndexList lines = folders->model()->match(folders->model()->index(0, 0), Qt::DisplayRole,
                                                          QStringLiteral("tools"), -1, Qt::MatchContains);
    QCOMPARE(lines.size(), 1);
    const QPoint at = folders->visualRect(lines.at(0)).center();
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(folders->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(folders->viewport(), Qt::LeftButton, {}, at);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.at(0).contains(QStringLiteral("double quote")), qPrintable(m_messages.at(0)));
    QCOMPARE(folders->folder(), QStringLiteral("c:\\cdda"));
    QCOMPARE(control<FileList>(form, names::kCddaFile)->folder(), QStringLiteral("c:\\cdda"));
}

void TestFrmSetup::driverOptionsEnableDeviceControls()
{
    FrmSetup form;
    QWidget *frame = control<QGroupBox>(form, names::kDeviceFrame);
    auto *set = control<QRadioButton>(form, names::kSetDeviceButton);
    auto *byDefault = control<QRadioButton>(form, names::kDefaultDeviceButton);
    auto *box = control<QLineEdit>(form, names::kDeviceBox);
    const auto enabled = [&] {
        return QList<bool>{frame->isEnabled(), set->isEnabled(), byDefault->isEnabled(), box->isEnabled()};
    };
    const QList<bool> all(4, true);
    const QList<bool> none(4, false);
    QCOMPARE(enabled(), (QList<bool>{true, true, true, false}));
    QVERIFY(control<QRadioButton>(form, names::kScsiButton)->isChecked());
    QVERIFY(byDefault->isChecked());
    QCOMPARE(box->text(), QStringLiteral("0"));

    // Device #: 3, then ATAPI greys out all four; SCSI again enables them
    // as they were.
    set->setChecked(true);
    QVERIFY(box->isEnabled());
    box->setText(QStringLiteral("3"));
    control<QRadioButton>(form, names::kAtapiButton)->setChecked(true);
    QCOMPARE(enabled(), none);
    control<QRadioButton>(form, names::kScsiButton)->setChecked(true);
    QCOMPARE(enabled(), all);
    QVERIFY(set->isChecked());
    QCOMPARE(box->text(), QStringLiteral("3"));

    // Default, IDE and back to SCSI: the box is enabled too, whatever is
    // selected; Device # and Default again disable it, keeping its text.
    byDefault->setChecked(true);
    QVERIFY(!box->isEnabled());
    control<QRadioButton>(form, names::kIdeButton)->setChecked(true);
    QCOMPARE(enabled(), none);
    control<QRadioButton>(form, names::kScsiButton)->setChecked(true);
    QCOMPARE(enabled(), all);
    QVERIFY(byDefault->isChecked());
    set->setChecked(true);
    byDefault->setChecked(true);
    QCOMPARE(enabled(), (QList<bool>{true, true, true, false}));
    QCOMPARE(box->text(), QStringLiteral("3"));
}

void TestFrmSetup::cancelAndCloseWriteNothing_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("close box") << true;
}

void TestFrmSetup::cancelAndCloseWriteNothing()
{
    QFETCH(bool, closeBox);
    const QByteArray earlierConfig = "\"c:\\old\"\r\n";
    writeStartupFile(settings::kConfigFileName, earlierConfig);
    writeStartupFile(settings::kTempSettingsFileName, kDefaultTempSettings);
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    locateTools(form);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (closeBox)
        QVERIFY(form.close());
    else
        control<QAbstractButton>(form, names::kCancelButton)->click();
    QCOMPARE(ended.count(), 1);
    QCOMPARE(startupFile(settings::kConfigFileName), earlierConfig);
    QCOMPARE(startupFile(settings::kTempSettingsFileName), kDefaultTempSettings);
    QCOMPARE(QDir(m_startup->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

void TestFrmSetup::unwritableSaveKeepsTheWindow_data()
{
    QTest::addColumn<bool>("readOnlyFolder"); // else a full disk (a file-size limit)
    QTest::addColumn<QString>("reason");
    QTest::newRow("read-only working folder") << true << "Permission denied";
    QTest::newRow("full disk") << false << "File too large";
}

void TestFrmSetup::unwritableSaveKeepsTheWindow()
{
    QFETCH(bool, readOnlyFolder);
    QFETCH(QString, reason);
    const QByteArray earlierConfig = "\"c:\\old\"\r\n" + QByteArray(200, 'x');
    writeStartupFile(settings::kConfigFileName, earlierConfig);
    writeStartupFile(settings::kTempSettingsFileName, kDefaultTempSettings);
    FrmSetup form;
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    locateTools(form);
    // The lists are read before the save moves to a thread of its own.
    QVERIFY(listsFilled(form));
    if (readOnlyFolder) {
        const writefaults::UnwritableFolder locked(m_startup->path());
        QVERIFY(locked.isValid());
        // The save runs on a thread that file modes hold (root's overrides
        // given up); this thread waits meanwhile, so nothing else touches
        // the window.
        QString why;
        if (!writefaults::runHeldByModes([&form] { form.save(); }, &why))
            QSKIP(qPrintable(why));
    } else {
        const writefaults::FileSizeLimit limit(64);
        QVERIFY(limit.isValid());
        form.save();
    }
    QCOMPARE(m_messages.size(), 1);
    const QString message = m_messages.at(0);
    QVERIFY2(message.contains(m_startup->filePath(settings::kConfigFileName)), qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    QCOMPARE(ended.count(), 0);
    QCOMPARE(startupFile(settings::kConfigFileName), earlierConfig);
    QCOMPARE(startupFile(settings::kTempSettingsFileName), kDefaultTempSettings);
    QCOMPARE(QDir(m_startup->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 2);
}

void TestFrmSetup::pagesAndMenu()
{
    FrmSetup form;
    QCOMPARE(form.objectName(), names::kWindow);
    QCOMPARE(form.windowTitle(), QStringLiteral("Setup Ripstation"));
    QVERIFY(!form.windowIcon().isNull());
    auto *tabs = control<TabControl>(form, names::kTabs);
    QCOMPARE(tabs->count(), 2);
    QCOMPARE(tabs->tabBar()->tabText(0), QStringLiteral("Setup CDDA"));
    QCOMPARE(tabs->tabBar()->tabText(1), QStringLiteral("Setup L3ENC"));
    QCOMPARE(tabs->currentIndex(), 1); // "Setup L3ENC" in front
    QCOMPARE(tabs->font().family(), designFont(kDecorativeDisplayFace, 12).family());
    QCOMPARE(tabs->font().pixelSize(), designFont(kDecorativeDisplayFace, 12).pixelSize());
    QVERIFY(!control<QWidget>(form, names::kCddaDrives)->isVisibleTo(&form));
    QVERIFY(control<QWidget>(form, names::kL3encDrives)->isVisibleTo(&form));
    const QList<QAction *> menu = form.menuBar()->actions();
    QCOMPARE(menu.size(), 1);
    QCOMPARE(menu.at(0)->objectName(), names::kAboutMenu);
    QCOMPARE(menu.at(0)->text(), QStringLiteral("&About..."));

    // The bottom strip: the title in navy on a light grey, the emblem twice.
    auto *title = control<QLabel>(form, names::kTitle);
    QCOMPARE(title->text(), QStringLiteral("Setup"));
    QVERIFY(title->font().italic());
    QCOMPARE(title->font().pixelSize(), twips::pointsToPixels(24));
    const QImage titleImage = title->grab().toImage();
    QCOMPARE(titleImage.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(titleImage.pixelColor(2, 2), QColor(224, 224, 224));
    bool navy = false;
    for (int y = 0; y < titleImage.height() && !navy; ++y) {
        for (int x = 0; x < titleImage.width() && !navy; ++x)
            navy = titleImage.pixelColor(x, y) == QColor(0, 0, 128);
    }
    QVERIFY(navy);
    for (const QString &picture : {names::kRightEmblem, names::kLeftEmblem})
        QVERIFY(!control<QLabel>(form, picture)->pixmap().isNull());
    const QImage strip = control<QWidget>(form, names::kBottomPanel)->grab().toImage();
    QCOMPARE(strip.pixelColor(strip.width() / 2, strip.height() / 2), QColor(192, 192, 192));
    const QImage blue = control<QWidget>(form, names::kCddaFile)->grab().toImage();
    QCOMPARE(blue.pixelColor(blue.width() / 2, blue.height() / 2), QColor(192, 192, 192));
    QCOMPARE(control<QWidget>(form, names::kCddaFile)->palette().color(QPalette::Text), QColor(0, 0, 255));
}

void TestFrmSetup::sizeRule()
{
    FrmSetup form;
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QSize client = twips::size(6495, 4305);
    QCOMPARE(form.centralWidget()->size(), client);
    const QSize whole(client.width(), client.height() + form.menuBar()->height());
    QCOMPARE(form.size(), whole);
    QCOMPARE(form.centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(twips::toPixels(1275), twips::toPixels(2640)));
    form.windowHandle()->resize(whole + QSize(100, 60));
    QTRY_COMPARE(form.size(), whole);
    form.setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(form.windowState(), Qt::WindowNoState);
    QCOMPARE(form.size(), whole);
}

void TestFrmSetup::layout()
{
    // Every control lies inside what holds it, and none overlaps another
    // but for the lists that lie on their panels and the tab control's
    // lower edge over the bottom strip.
    FrmSetup form;
    QWidget *client = form.centralWidget();
    auto *tabs = control<TabControl>(form, names::kTabs);
    QList<QWidget *> holders = {client, tabs->page(0), tabs->page(1), control<QWidget>(form, names::kBottomPanel)};
    for (QGroupBox *frame : form.findChildren<QGroupBox *>())
        holders.append(frame);
    const auto mayOverlap = [&](QWidget *a, QWidget *b) {
        for (auto [under, over] : {std::pair{a, b}, std::pair{b, a}}) {
            if (qobject_cast<SSPanel *>(under) && under->geometry().contains(over->geometry()))
                return true; // a list on its panel
            if (under->objectName() == names::kBottomPanel && over == tabs)
                return true;
        }
        return false;
    };
    for (QWidget *holder : holders) {
        QList<QWidget *> controls;
        for (QWidget *child : holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (child->isWindow() || child == tabs->page(0) || child == tabs->page(1) || child == tabs->tabBar())
                continue;
            controls.append(child);
        }
        for (QWidget *widget : controls) {
            const QString name = widget->objectName();
            QVERIFY2(!widget->geometry().isEmpty(), qPrintable(name));
            QVERIFY2(holder->rect().contains(widget->geometry()), qPrintable(name + QStringLiteral(" outside its holder")));
            for (QWidget *other : controls) {
                if (other != widget && widget->geometry().intersects(other->geometry()))
                    QVERIFY2(mayOverlap(widget, other), qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
            }
        }
    }
    // The row of tabs ends above the pages' first controls.
    QVERIFY(tabs->tabBar()->geometry().bottom() < control<QWidget>(form, names::kL3encPanel)->y());
    QCOMPARE(control<QWidget>(form, names::kCddaFolders)->geometry(), twips::rect(300, 1140, 2775, 1830));
}

void TestFrmSetup::designFaces_data()
{
    addDesignFaceColumns();
    QTest::newRow("tab captions") << "SSTab1" << kDecorativeDisplayFace << 12.0 << true;
    QTest::newRow("CDDA panel") << "SSPanel3" << "Arial" << 12.0 << true;
    QTest::newRow("CD-ROM panel") << "SSPanel5" << "Arial" << 11.25 << true;
    QTest::newRow("Mix frame") << "Frame2" << "MS Sans Serif" << 9.75 << false;
    QTest::newRow("driver frame") << "Frame1" << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("an option") << "scsi" << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("OK") << "cmdok" << "MS Sans Serif" << 13.5 << true;
    QTest::newRow("Cancel") << "cmdcancel" << "MS Sans Serif" << 13.5 << true;
    QTest::newRow("file list") << "Filel3enc" << "MS Sans Serif" << 8.25 << true;
}

void TestFrmSetup::designFaces()
{
    FrmSetup form;
    QString fault;
    const QWidget *widget = designFaceOfRow(form, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    if (const auto *panel = qobject_cast<const SSPanel *>(widget)) {
        QCOMPARE(panel->captionColor(), QColor(64, 64, 64));
        QCOMPARE(panel->faceColor(), QColor(192, 192, 192));
    }
}

void TestFrmSetup::captionsFit()
{
    // Every caption fits its control at the control's fixed size and lies clear of
    // the edges of what holds it, on both pages.
    FrmSetup form;
    QWidget *client = form.centralWidget();
    QWidget *title = control<QWidget>(form, names::kTitle);
    QStringList checked;
    for (QWidget *widget : client->findChildren<QWidget *>()) {
        if (widget == title || captionOf(widget).text.isEmpty())
            continue;
        const QString fault = captionFault(widget, client);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        checked.append(widget->objectName());
    }
    checked.sort();
    QStringList expected{names::kDriverFrame, names::kMixFrame, names::kDeviceFrame, names::kTempFrame,
                         names::kL3encPanel, names::kCddaPanel, names::kMp3Panel, names::kCdDrivePanel,
                         names::kAtapiButton, names::kDefaultDeviceButton, names::kSetDeviceButton,
                         names::kCancelButton, names::kOkButton, names::kCrcBox, names::kHighQualityBox,
                         names::kJitterBox, names::kMonoButton, names::kIdeButton, names::kScsiButton,
                         names::kSkipCdBox, names::kStereoButton};
    expected.sort();
    QCOMPARE(checked, expected);
    QCOMPARE(control<QCheckBox>(form, names::kSkipCdBox)->text().count(u'\n'), 1); // on two lines
    QCOMPARE(control<QCheckBox>(form, names::kSkipCdBox)->accessibleName(), QStringLiteral("Skip Ripstation CD checking"));

    // The title's display face stands taller than its letters, as the old
    // one did in this label: its ink lies inside the border.
    const QRect ink = title->fontMetrics().tightBoundingRect(QStringLiteral("Setup"));
    QVERIFY2(ink.width() + 4 <= title->width() && ink.height() + 4 <= title->height(),
             qPrintable(QStringLiteral("Label4 inks %1 x %2").arg(ink.width()).arg(ink.height())));
}

void TestFrmSetup::focusOrderAndAccessKeys()
{
    FrmSetup form;
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_VERIFY(QApplication::focusWidget());
    QStringList order;
    QWidget *start = QApplication::focusWidget();
    for (int i = 0; i < 14; ++i) {
        order.append(QApplication::focusWidget()->objectName());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == start)
            break;
    }
    QCOMPARE(order, (QStringList{names::kL3encDrives, names::kL3encFolders, names::kL3encFile, names::kMp3Drives,
                                 names::kMp3Folders, names::kHighQualityBox, names::kCrcBox, names::kStereoButton,
                                 names::kOkButton, names::kCancelButton, "tabs"}));

    // Every control that takes the focus is named to screen readers.
    for (QWidget *widget : form.centralWidget()->findChildren<QWidget *>()) {
        // A drop-down list's popup is a window of its own, named by its list.
        if (!(widget->focusPolicy() & Qt::ClickFocus) || qobject_cast<QTabBar *>(widget) || widget->window() != &form)
            continue;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(),
                 qPrintable(widget->objectName() + u' ' + QLatin1String(widget->metaObject()->className()) + u' ' + widget->parentWidget()->objectName()));
    }

    // Alt+O is OK, Alt+C is Cancel (the window stays here: nobody ends the program).
    QSignalSpy ended(&form, &FrmSetup::programEnded);
    QTest::keyClick(&form, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(m_messages, QStringList{kLocateCdda});
    QTest::keyClick(&form, Qt::Key_C, Qt::AltModifier);
    QTRY_COMPARE(ended.count(), 1);

    // Alt+A opens the About window, modally over this one: put away again
    // here as its OK does.
    QSignalSpy about(form.aboutAction(), &QAction::triggered);
    QTimer hideAbout;
    connect(&hideAbout, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->hide();
    });
    hideAbout.start(10);
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(about.count(), 1);
    QWidget *aboutWindow = form.findChild<QWidget *>(objectnames::about::kWindow);
    QVERIFY(aboutWindow);
    QVERIFY(aboutWindow->isModal());
    hideAbout.stop();
    QTRY_VERIFY(!aboutWindow->isVisible());
}

// As the program starts it: the page behind gets its controls when it is
// first brought forward, the same controls as a window built at once, in
// the same places, shown, named and in the focus order.
void TestFrmSetup::pageBehindBuiltWhenShown()
{
    FrmSetup atOnce;
    FrmSetup form(nullptr, FrmSetup::PageBuilding::BehindWhenShown);
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *tabs = control<TabControl>(form, names::kTabs);
    QVERIFY(!tabs->isPageBuilt(0));
    QVERIFY(!form.findChild<QWidget *>(names::kCddaDrives));

    QTest::keyClick(tabs->tabBar(), Qt::Key_Left);
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(tabs->isPageBuilt(0));
    const QList<QWidget *> expected = control<TabControl>(atOnce, names::kTabs)->page(0)->findChildren<QWidget *>();
    QVERIFY(expected.size() > 10);
    for (const QWidget *model : expected) {
        if (model->objectName().isEmpty() || model->objectName().startsWith(QLatin1String("qt_")))
            continue; // a control's own parts
        const auto *built = tabs->page(0)->findChild<QWidget *>(model->objectName());
        QVERIFY2(built, qPrintable(model->objectName()));
        QCOMPARE(built->geometry(), model->geometry());
        QCOMPARE(built->font(), model->font());
        QCOMPARE(built->accessibleName(), model->accessibleName());
        QCOMPARE(built->isEnabled(), model->isEnabled());
        QCOMPARE(built->isVisibleTo(built->parentWidget()), model->isVisibleTo(model->parentWidget()));
    }
    QVERIFY(control<QWidget>(form, names::kCddaFolders)->isVisible());
    QCOMPARE(control<QWidget>(form, names::kDriverFrame)->style(), control<QWidget>(form, names::kOkButton)->style());

    // Tab from the tabs goes through the new page as through one built at once.
    tabs->tabBar()->setFocus();
    QStringList order;
    for (int i = 0; i < 4; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{names::kCddaDrives, names::kCddaFolders, names::kCddaFile, names::kCdDrives}));
}

// OK on a window whose page behind was never brought forward checks that
// page's defaults, its lists read first, as a window built at once does.
void TestFrmSetup::pageBehindReadForOk()
{
    for (const bool withTool : {false, true}) {
        if (withTool)
            writeStartupFile(QStringLiteral("cdda.exe"), "x");
        QStringList messages;
        for (const auto pages : {FrmSetup::PageBuilding::AllNow, FrmSetup::PageBuilding::BehindWhenShown}) {
            m_messages.clear();
            FrmSetup form(nullptr, pages);
            QVERIFY(control<FolderList>(form, names::kL3encFolders)->setFolder(QStringLiteral("c:\\l3enc")));
            control<QAbstractButton>(form, names::kOkButton)->click();
            QCOMPARE(m_messages.size(), 1);
            messages.append(m_messages.first());
        }
        QCOMPARE(messages.at(1), messages.at(0));
        QCOMPARE(messages.at(0) == kLocateCdda, !withTool);
    }
}

QTEST_MAIN(TestFrmSetup)
#include "tst_frmsetup.moc"

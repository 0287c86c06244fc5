// The track list's CD check with the CD error window, and Track Info.
#include "ripstation/bitrates.h"
#include "ripstation/windows/form1.h"
#include "ripstation/windows/frmcderror.h"
#include "ripstation/windows/objectnames.h"

#include "settings/settingsfiles.h"
#include "tests/support/captions.h"
#include "tests/support/designface.h"
#include "tests/support/pixels.h"
#include "tests/support/postedevents.h"
#include "tests/support/startupfolder.h"
#include "tests/support/stuckdrive.h"
#include "tests/support/testhome.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/messagebox.h"
#include "ui/sscommand.h"
#include "ui/twips.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <sys/stat.h>

namespace {

QByteArray configFile(const QByteArray &cddapath = "c:\\cdda", const QByteArray &bitrate = "3")
{
    return "\"" + cddapath + "\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"d:\"\r\n0\r\n1\r\n" + bitrate
         + "\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n";
}

QByteArray tempSettings(bool skipCdCheck)
{
    return QByteArray("\"c:\\windows\\temp\"\r\n") + (skipCdCheck ? "1" : "0") + "\r\n";
}

// Watches for the CD error window while a test clicks: counts each opening
// and answers it with `answer` (press a button, or close it).
class CdErrorWatch : public QObject
{
public:
    explicit CdErrorWatch(std::function<void(FrmCDerror *)> answer) : m_answer(std::move(answer))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *window = qobject_cast<FrmCDerror *>(QApplication::activeModalWidget());
            // Its focus is that of an active window: on a busy machine the
            // timer can come between the show and the activation.
            if (!window || window == m_seen || !window->isActiveWindow())
                return;
            m_seen = window;
            ++m_openings;
            m_focus = QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
            m_answer(window);
        });
        m_timer.start(5);
    }
    int openings() const { return m_openings; }
    QString focusAtOpening() const { return m_focus; }

private:
    std::function<void(FrmCDerror *)> m_answer;
    QTimer m_timer;
    QPointer<FrmCDerror> m_seen;
    int m_openings = 0;
    QString m_focus;
};

// Counts the paint events of a widget.
class PaintCount : public QObject
{
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }
    int count() const { return m_count; }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++m_count;
        return false;
    }

private:
    int m_count = 0;
};

void press(FrmCDerror *window, const QString &button)
{
    window->findChild<QPushButton *>(button)->click();
}

} // namespace

class TestTrackList : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void audioCdSelectionStands();
    void noAudioCd_data();
    void noAudioCd();
    void keyboardRunsTheCheck();
    void driveThatDoesNotAnswer();
    void closeBoxKeepsSelection();
    void exitProgramSavesNothing();
    void skipSwitchLooksUpNothing();
    void unreadableSettingsKeepSelection_data();
    void unreadableSettingsKeepSelection();
    void trackInfoLaunchesEachTrack_data();
    void trackInfoLaunchesEachTrack();
    void trackInfoWithoutSelection();
    void trackInfoLaunchFails();
    void cdErrorWindowLayout();

private:
    void writeStartupFile(const QString &name, const QByteArray &content);
    QByteArray readStartupFile(const QString &name) const;
    QString makeAudioImage();
    void startForm(Form1 &form);
    void click(Form1 &form, int row, Qt::KeyboardModifiers modifiers = {});
    QListWidget *trackList(Form1 &form) { return form.findChild<QListWidget *>(objectnames::form1::kTrackList); }
    // A cdda.exe that writes its arguments, one run a line, into a file.
    QString installRecordingCdda(const QString &folder);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QStringList m_messages;
};

void TestTrackList::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    m_messages.clear();
    messagebox::setHandler([this](const QString &, const QString &text) { m_messages.append(text); });
}

void TestTrackList::cleanup()
{
    messagebox::setHandler({});
    m_startup.reset();
    m_home.reset();
}

void TestTrackList::writeStartupFile(const QString &name, const QByteArray &content)
{
    QVERIFY(m_startup->write(name, content));
}

QByteArray TestTrackList::readStartupFile(const QString &name) const
{
    return m_startup->read(name);
}

QString TestTrackList::makeAudioImage()
{
    cdimage::ImageSpec spec;
    spec.tracks = {{cdimage::TrackKind::Audio, 40}, {cdimage::TrackKind::Audio, 40}};
    const QString cue = m_home->path() + QStringLiteral("/disc.cue");
    const platform::Status written = cdimage::writeImage(cue, spec);
    if (!written)
        qWarning("%s", qPrintable(written.error()));
    return cue;
}

void TestTrackList::startForm(Form1 &form)
{
    QVERIFY(form.startCheck());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    // Painted on its exposure, when the sweep of its first show is queued;
    // then that sweep has run, before a test changes the settings.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(waitForPostedEvents());
}

void TestTrackList::click(Form1 &form, int row, Qt::KeyboardModifiers modifiers)
{
    QListWidget *list = trackList(form);
    list->scrollToItem(list->item(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualItemRect(list->item(row)).center());
}

QString TestTrackList::installRecordingCdda(const QString &folder)
{
    const QString record = m_home->path() + QStringLiteral("/cdda-runs.txt");
    // writeFile replaces the home's link to the real tool, not the tool.
    const QString program = m_home->writeFile(folder + QStringLiteral("/cdda.exe"),
                                              "#!/bin/sh\necho \"$* on $RIPSTATION_CD_DRIVE\" >> '" + QFile::encodeName(record) + "'\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return record;
}

void TestTrackList::audioCdSelectionStands()
{
    m_home->setDrive(u'd', makeAudioImage());
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));
    Form1 form;
    startForm(form);
    CdErrorWatch watch([](FrmCDerror *window) { press(window, objectnames::cderror::kOkButton); });

    click(form, 2);
    click(form, 5, Qt::ControlModifier);
    QVERIFY(waitForPostedEvents()); // the checks the clicks queued have run
    QCOMPARE(watch.openings(), 0);
    QCOMPARE(form.selectedTracks(), (QList<int>{3, 6}));
    QVERIFY(m_messages.isEmpty());
}

void TestTrackList::noAudioCd_data()
{
    QTest::addColumn<QString>("drive"); // what d: is
    QTest::newRow("folder without track files") << "folder";
    QTest::newRow("letter not in the table") << "none";
    QTest::newRow("image that cannot be read") << "empty image";
}

void TestTrackList::noAudioCd()
{
    QFETCH(QString, drive);
    if (drive == u"folder") {
        QVERIFY(QDir().mkpath(m_home->path() + QStringLiteral("/folder")));
        m_home->setDrive(u'd', m_home->path() + QStringLiteral("/folder"));
    } else if (drive == u"empty image") {
        QFile(m_home->path() + QStringLiteral("/empty.cue")).open(QIODevice::WriteOnly);
        m_home->setDrive(u'd', m_home->path() + QStringLiteral("/empty.cue"));
    } else {
        m_home->removeDrive(u'd');
    }
    writeStartupFile(settings::kConfigFileName, configFile());
    // Three entries selected with the check off, then one more click with it on.
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(true));
    Form1 form;
    startForm(form);
    for (int row : {0, 1, 2})
        trackList(form)->item(row)->setSelected(true);
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));

    // While it is open a job's files turn up; its closing sweeps them.
    const QString wav = m_home->driveC() + QStringLiteral("/windows/temp/tmpfil1.wav");
    CdErrorWatch watch([&](FrmCDerror *window) {
        m_home->writeFile(QStringLiteral("windows/temp/tmpfil1.wav"), "RIFF");
        press(window, objectnames::cderror::kOkButton);
    });
    click(form, 4, Qt::ControlModifier);
    QTRY_COMPARE(watch.openings(), 1);
    QCOMPARE(watch.focusAtOpening(), objectnames::cderror::kOkButton);
    // "&Ok" gave up the whole selection, and its own change ran no second check.
    QTRY_COMPARE(form.selectedTrackCount(), 0);
    QVERIFY(waitForPostedEvents());
    QCOMPARE(watch.openings(), 1);
    form.activateWindow(); // as the window manager does when the window goes
    QTRY_VERIFY(!QFile::exists(wav));
    QVERIFY(m_messages.isEmpty());
}

void TestTrackList::keyboardRunsTheCheck()
{
    m_home->removeDrive(u'd');
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));
    Form1 form;
    startForm(form);
    CdErrorWatch watch([](FrmCDerror *window) { press(window, objectnames::cderror::kOkButton); });
    trackList(form)->setFocus();
    trackList(form)->setCurrentRow(0, QItemSelectionModel::NoUpdate);
    QTest::keyClick(trackList(form), Qt::Key_Down);
    QTRY_COMPARE(watch.openings(), 1);
    QTRY_COMPARE(form.selectedTrackCount(), 0);
    QVERIFY(waitForPostedEvents());
    QCOMPARE(watch.openings(), 1); // one key press, one check
}

// A click on the list with a drive that does not answer: the window goes on
// painting while the check waits, and once the bound has passed the CD
// error window opens as for an empty drive.
void TestTrackList::driveThatDoesNotAnswer()
{
    m_home->setDrive(u'd', makeAudioImage());
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));
    Form1 form;
    startForm(form);
    QWidget *viewport = trackList(form)->viewport();
    const PaintCount paints(viewport);
    QTimer repaint;
    connect(&repaint, &QTimer::timeout, viewport, qOverload<>(&QWidget::update));
    repaint.start(100);
    const StuckDrive stuck;
    int paintsAtOpening = 0, waitingAtOpening = 0;
    CdErrorWatch watch([&](FrmCDerror *window) {
        paintsAtOpening = paints.count();
        waitingAtOpening = stuck.waiting();
        press(window, objectnames::cderror::kOkButton);
    });

    click(form, 2);
    const int paintsBefore = paints.count();
    QTRY_COMPARE_WITH_TIMEOUT(watch.openings(), 1, 30000);
    QCOMPARE(waitingAtOpening, 1); // opened while the drive still had not answered
    // A repaint every 100 ms over the 5 s of the wait.
    QVERIFY2(paintsAtOpening > paintsBefore + 10,
             qPrintable(QStringLiteral("painted %1 times while the check waited").arg(paintsAtOpening - paintsBefore)));
    QTRY_COMPARE(form.selectedTrackCount(), 0); // "&Ok" gave the selection up, as for an empty drive
    QVERIFY(m_messages.isEmpty());
}

void TestTrackList::closeBoxKeepsSelection()
{
    m_home->removeDrive(u'd');
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));
    Form1 form;
    startForm(form);
    CdErrorWatch watch([](FrmCDerror *window) { window->close(); });
    click(form, 6);
    QTRY_COMPARE(watch.openings(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(form.selectedTracks(), QList<int>{7});
}

void TestTrackList::exitProgramSavesNothing()
{
    m_home->removeDrive(u'd');
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(false));
    const QByteArray before = readStartupFile(settings::kConfigFileName);
    Form1 form;
    startForm(form);
    QSignalSpy ended(&form, &Form1::programEnded);
    // The program ends as main() does it: every window hidden, the loops left.
    connect(&form, &Form1::programEnded, &form, [] {
        for (QWidget *window : QApplication::topLevelWidgets())
            window->hide();
    });
    CdErrorWatch watch([](FrmCDerror *window) { press(window, objectnames::cderror::kExitButton); });
    form.findChild<QWidget *>(bitrateOfCode(11)->buttonName())->setProperty("checked", true);
    click(form, 0);
    QTRY_COMPARE(ended.count(), 1);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    form.close(); // the end check no longer runs
    QCOMPARE(readStartupFile(settings::kConfigFileName), before);
}

void TestTrackList::skipSwitchLooksUpNothing()
{
    // The drive is a named pipe: a look-up that opened it would wait for a writer.
    const QString fifo = m_home->path() + QStringLiteral("/pipe.cue");
    QVERIFY(mkfifo(QFile::encodeName(fifo).constData(), 0600) == 0);
    m_home->setDrive(u'd', fifo);
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(true));
    Form1 form;
    startForm(form);
    CdErrorWatch watch([](FrmCDerror *window) { press(window, objectnames::cderror::kOkButton); });
    click(form, 11);
    click(form, 29, Qt::ShiftModifier);
    QVERIFY(waitForPostedEvents());
    QCOMPARE(watch.openings(), 0);
    QCOMPARE(form.selectedTrackCount(), 19);
}

void TestTrackList::unreadableSettingsKeepSelection_data()
{
    QTest::addColumn<QByteArray>("tempSettings"); // "none": no file
    QTest::addColumn<QByteArray>("config");
    QTest::addColumn<QString>("named");
    QTest::newRow("no temporary settings") << QByteArray("none") << configFile() << "ripstemp.cfg";
    QTest::newRow("switch missing") << QByteArray("\"c:\\t\"\r\n") << configFile() << "line 2";
    QTest::newRow("configuration short") << tempSettings(false) << QByteArray("\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n")
                                         << "line 3";
}

void TestTrackList::unreadableSettingsKeepSelection()
{
    QFETCH(QByteArray, tempSettings);
    QFETCH(QByteArray, config);
    QFETCH(QString, named);
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, ::tempSettings(true));
    Form1 form;
    startForm(form);
    QFile::remove(m_startup->filePath(settings::kTempSettingsFileName));
    if (tempSettings != "none")
        writeStartupFile(settings::kTempSettingsFileName, tempSettings);
    writeStartupFile(settings::kConfigFileName, config);
    CdErrorWatch watch([](FrmCDerror *window) { press(window, objectnames::cderror::kOkButton); });
    m_messages.clear();
    click(form, 3);
    QTRY_COMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(named, Qt::CaseInsensitive), qPrintable(m_messages.first()));
    QCOMPARE(watch.openings(), 0);
    QCOMPARE(form.selectedTracks(), QList<int>{4});
}

void TestTrackList::trackInfoLaunchesEachTrack_data()
{
    QTest::addColumn<QString>("folder"); // under c:, as the configuration names it
    QTest::newRow("folder") << "cdda";
    QTest::newRow("folder with a blank") << "my tools";
}

void TestTrackList::trackInfoLaunchesEachTrack()
{
    QFETCH(QString, folder);
    const QString record = installRecordingCdda(folder);
    const QByteArray cddapath = "c:\\" + folder.toUtf8();
    // cdda is told the drive setup chose.
    writeStartupFile(settings::kConfigFileName, configFile(cddapath).replace("\"d:\"", "\"E: [Disc B]\""));
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(true));
    Form1 form;
    startForm(form);
    click(form, 2);
    click(form, 5, Qt::ControlModifier);
    form.findChild<SSCommand *>(objectnames::form1::kTrackInfoButton)->click();

    QString shown = QString::fromUtf8(cddapath) + QStringLiteral("\\cdda");
    if (folder.contains(u' '))
        shown = u'"' + shown + u'"';
    QCOMPARE(form.findChild<QLabel *>(objectnames::form1::kCommandLineLabel)->text(), shown + QStringLiteral(" /T 6 /W /O /U"));
    // Both run, in either order: Track Info does not wait for the first.
    const auto runs = [&] {
        QFile file(record);
        QStringList lines = file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                                           : QStringList();
        lines.sort();
        return lines;
    };
    QTRY_COMPARE_WITH_TIMEOUT(runs(), (QStringList{QStringLiteral("/T 3 /W /O /U on e:"), QStringLiteral("/T 6 /W /O /U on e:")}),
                              20000);
    QVERIFY(m_messages.isEmpty());
    QCOMPARE(form.selectedTracks(), (QList<int>{3, 6}));
}

void TestTrackList::trackInfoWithoutSelection()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(true));
    Form1 form;
    startForm(form);
    form.findChild<SSCommand *>(objectnames::form1::kTrackInfoButton)->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("You must select at least 1 track to get info on.")});
    // Track Info shows each command line before it launches it, and does
    // both before it returns: an empty line is no launch.
    QVERIFY(form.findChild<QLabel *>(objectnames::form1::kCommandLineLabel)->text().isEmpty());
}

void TestTrackList::trackInfoLaunchFails()
{
    // A console window whose terminal cannot be started.
    const auto restore = qScopeGuard([console = qgetenv("RIPSTATION_CONSOLE"), terminal = qgetenv("RIPSTATION_TERMINAL")] {
        qputenv("RIPSTATION_CONSOLE", console);
        terminal.isNull() ? qunsetenv("RIPSTATION_TERMINAL") : qputenv("RIPSTATION_TERMINAL", terminal);
    });
    qunsetenv("RIPSTATION_CONSOLE");
    const QString missing = m_home->path() + QStringLiteral("/no-such-terminal");
    qputenv("RIPSTATION_TERMINAL", QFile::encodeName(missing));
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, tempSettings(true));
    Form1 form;
    startForm(form);
    click(form, 0);
    click(form, 1, Qt::ControlModifier);
    form.findChild<SSCommand *>(objectnames::form1::kTrackInfoButton)->click();
    // One message for each track: the second was still tried.
    QCOMPARE(m_messages.size(), 2);
    for (const QString &message : m_messages)
        QVERIFY2(message.contains(QStringLiteral("no-such-terminal")), qPrintable(message));
}

void TestTrackList::cdErrorWindowLayout()
{
    FrmCDerror window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.windowTitle(), QStringLiteral("CD Error!"));
    QCOMPARE(window.size(), twips::size(4095, 1935));
    QVERIFY(!(window.windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QVERIFY(window.windowFlags() & Qt::WindowCloseButtonHint);
    QVERIFY(!window.windowIcon().isNull());

    struct Control
    {
        const char *name;
        QRect geometry;
        QString caption;
        QString family;
        double points;
    };
    const QList<Control> controls = {
        {"Label1", twips::rect(120, 120, 3855, 1095),
         "CD error! Either there is no Music CD currently in your CD-ROM drive, or you did not enter a valid CD-ROM "
         "drive during setup.",
         "MS Sans Serif", 9.75},
        {"Command1", twips::rect(120, 1320, 1515, 495), "&Ok", "MS Serif", 13.5},
        {"Command3", twips::rect(1950, 1320, 2025, 495), "E&xit program", "MS Sans Serif", 9.75},
    };
    for (const Control &control : controls) {
        QWidget *widget = window.findChild<QWidget *>(QString::fromLatin1(control.name));
        QVERIFY2(widget, control.name);
        QCOMPARE(widget->geometry(), control.geometry);
        QCOMPARE(widget->property("text").toString(), control.caption);
        const QString faceFault = designFaceFault(widget, control.family, control.points, true);
        QVERIFY2(faceFault.isEmpty(), qPrintable(faceFault));
        const QString fault = captionFault(widget, &window);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QCOMPARE(accessible->text(QAccessible::Name).remove(u'&'), QString(control.caption).remove(u'&'));
    }

    // Blue text on light grey inside a black line.
    QLabel *label = window.findChild<QLabel *>(objectnames::cderror::kMessage);
    QVERIFY(label->alignment() & Qt::AlignHCenter);
    const QImage image = renderWidget(*label);
    QVERIFY(containsColour(image, image.rect(), QColor(0, 0, 192)));
    QCOMPARE(image.pixelColor(image.width() / 2, 2), QColor(224, 224, 224));
    QCOMPARE(image.pixelColor(0, image.height() / 2), QColor(Qt::black));

    // The focus on "&Ok"; the access keys press the buttons.
    QVERIFY(window.isActiveWindow() || QTest::qWaitForWindowActive(&window));
    QCOMPARE(QApplication::focusWidget()->objectName(), objectnames::cderror::kOkButton);
    QSignalSpy gaveUp(&window, &FrmCDerror::selectionGivenUp);
    QSignalSpy exited(&window, &FrmCDerror::exitChosen);
    QTest::keyClick(&window, Qt::Key_X, Qt::AltModifier);
    QTRY_COMPARE(exited.count(), 1); // a shortcut presses the button visibly, for a moment
    QTest::keyClick(&window, Qt::Key_O, Qt::AltModifier);
    QTRY_COMPARE(gaveUp.count(), 1);
    QVERIFY(!window.isVisible());
}

QTEST_MAIN(TestTrackList)
#include "tst_tracklist.moc"

// The main window: its start, focus and end checks on the configuration,
// the activation sweep, the size rule, its layout, faces and colours, focus
// order, access keys and accessible names, and the CD player.
#include "about/windows/objectnames.h"
#include "ripstation/windows/form1.h"
#include "ripstation/windows/objectnames.h"

#include "settings/settingsfiles.h"
#include "tests/support/captions.h"
#include "tests/support/designface.h"
#include "tests/support/latin1folder.h"
#include "tests/support/postedevents.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "ui/designfont.h"
#include "ui/messagebox.h"
#include "ui/sscommand.h"
#include "ui/twips.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTemporaryDir>
#include "tests/support/pixels.h"

#include <QTest>
#include <QTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QWindow>

#include <functional>
#include <memory>

#include <unistd.h>

class TestForm1 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void startCheckSelectsSavedBitrate_data();
    void startCheckSelectsSavedBitrate();
    void startCheckRefuses_data();
    void startCheckRefuses();
    void endCheckWritesOnlyBitrate_data();
    void endCheckWritesOnlyBitrate();
    void endCheckWritesNothing_data();
    void endCheckWritesNothing();
    void startupFolderNotUtf8();
    void focusCheckWhenWindowHoldsFocus();
    void sweepsOnFirstShowAndWhenWindowOfOursCloses();
    void sweepReportsUnreadableTempSettings();
    void sizeRule();
    void layout();
    void captionsFit();
    void designFaces_data();
    void designFaces();
    void colours();
    void focusOrder();
    void accessKeys();
    void accessibleNames_data();
    void accessibleNames();
    void trackList();
    void cdPlayer();

private:
    void writeStartupFile(const QString &name, const QByteArray &content);
    QByteArray readStartupFile(const QString &name) const;
    QString tempFolder() const { return m_home->driveC() + QStringLiteral("/windows/temp"); }
    void showAndActivate(Form1 &form);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QStringList m_messages;
};

namespace {

// A configuration as setup writes it, with CR LF; bitrate code and the
// other lines of interest given.
QByteArray configFile(const QByteArray &bitrate = "0", const QByteArray &cddapath = "\"c:\\cdda\"",
                      const QByteArray &cddrive = "\"d:\"", const QByteArray &cdnum = "0")
{
    const QList<QByteArray> lines = {cddapath, "\"c:\\l3enc\"", "\"c:\\mp3\"", cddrive, "0", "1", bitrate,
                                     "1", "0", "2", "1", "0", cdnum};
    QByteArray content;
    for (const QByteArray &line : lines)
        content += line + "\r\n";
    return content;
}

QByteArray firstLines(const QByteArray &content, int lines)
{
    return content.split('\n').mid(0, lines).join('\n') + '\n';
}

const QByteArray kTempSettings = "\"c:\\windows\\temp\"\r\n0\r\n";

// Calls a function whenever a widget is about to paint.
class PaintWatch : public QObject
{
public:
    PaintWatch(QWidget *widget, std::function<void()> onPaint)
        : m_onPaint(std::move(onPaint))
    {
        widget->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            m_onPaint();
        return false;
    }

private:
    std::function<void()> m_onPaint;
};

} // namespace

void TestForm1::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    m_messages.clear();
    messagebox::setHandler([this](const QString &, const QString &text) { m_messages.append(text); });
}

void TestForm1::cleanup()
{
    messagebox::setHandler({});
    m_startup.reset();
    m_home.reset();
}

void TestForm1::writeStartupFile(const QString &name, const QByteArray &content)
{
    QVERIFY(m_startup->write(name, content));
}

QByteArray TestForm1::readStartupFile(const QString &name) const
{
    return m_startup->read(name);
}

void TestForm1::showAndActivate(Form1 &form)
{
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

void TestForm1::startCheckSelectsSavedBitrate_data()
{
    QTest::addColumn<QByteArray>("bitrate");
    QTest::addColumn<QString>("selected");
    QTest::newRow("11") << QByteArray("11") << "256,000";
    QTest::newRow("6") << QByteArray("6") << "  64,000";
    QTest::newRow("1") << QByteArray("1") << "    8,000";
    QTest::newRow("0 after setup") << QByteArray("0") << "112,000";
    QTest::newRow("12") << QByteArray("12") << "112,000";
    QTest::newRow("-1") << QByteArray("-1") << "112,000";
}

void TestForm1::startCheckSelectsSavedBitrate()
{
    QFETCH(QByteArray, bitrate);
    QFETCH(QString, selected);
    writeStartupFile(settings::kConfigFileName, configFile(bitrate));
    Form1 form;
    QVERIFY(form.startCheck());
    QVERIFY(m_messages.isEmpty());
    const QList<QRadioButton *> buttons = form.findChildren<QRadioButton *>();
    QCOMPARE(buttons.size(), 11);
    QStringList checked;
    for (QRadioButton *button : buttons)
        if (button->isChecked())
            checked.append(button->text());
    QCOMPARE(checked, QStringList{selected});
}

void TestForm1::startCheckRefuses_data()
{
    QTest::addColumn<QByteArray>("content"); // "absent": no file at all; "folder": a folder in its place
    QTest::addColumn<QString>("message");   // a regular expression
    QTest::newRow("setup never ran") << QByteArray("absent") << "^Run Setup first!$";
    QTest::newRow("line 1 empty") << configFile("8", "\"\"") << "^Run Setup first!$";
    QTest::newRow("line 1 empty, the rest cut off") << QByteArray("\"\"\r\n") << "^Run Setup first!$";
    QTest::newRow("short") << firstLines(configFile(), 5) << "ripstatn\\.cfg.*line 6";
    QTest::newRow("not a number") << configFile("fast") << "Line 7 .*ripstatn\\.cfg.*not a number";
    QTest::newRow("out of range") << configFile("40000") << "Line 7 .*ripstatn\\.cfg.*range";
    // A huge line is named, not shown whole.
    QTest::newRow("5 MB line 13") << configFile("8", "\"c:\\cdda\"", "\"d:\"", QByteArray(5 << 20, 'x'))
                                  << "^Line 13 .*ripstatn\\.cfg is longer than 4096 bytes[^x]*$";
    QTest::newRow("long line 13, quoted short") << configFile("8", "\"c:\\cdda\"", "\"d:\"", QByteArray(4000, 'x'))
                                                << "^Line 13 .*ripstatn\\.cfg holds \"x{40}\\.\\.\\.\", which is not a number\\.$";
    // The file is there but is none: the real fault, not "Run Setup first!".
    QTest::newRow("folder") << QByteArray("folder") << "ripstatn\\.cfg cannot be read: it is a folder";
}

void TestForm1::startCheckRefuses()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    if (content == "folder")
        QVERIFY(QDir(m_startup->path()).mkdir(settings::kConfigFileName));
    else if (content != "absent")
        writeStartupFile(settings::kConfigFileName, content);
    Form1 form;
    QVERIFY(!form.startCheck());
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(QRegularExpression(message).match(m_messages.first()).hasMatch(), qPrintable(m_messages.first()));
}

void TestForm1::endCheckWritesOnlyBitrate_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("click"); // the button the user selects, if any
    QTest::addColumn<QByteArray>("written");
    QTest::newRow("fresh from setup") << configFile("0") << QString() << configFile("8");
    QTest::newRow("64,000 selected") << configFile("9") << "br6" << configFile("6");
    QTest::newRow("256,000 selected") << configFile("0") << "br11" << configFile("11");
    QTest::newRow("volume label and fraction kept")
        << configFile("0", "\"c:\\cdda\"", "\"e: [MY DISC]\"", "2.5") << "br1"
        << configFile("1", "\"c:\\cdda\"", "\"e: [MY DISC]\"", "2.5");
    QTest::newRow("Latin-1 and UTF-8 lines kept")
        << configFile("0", "\"c:\\cdda\\caf\xe9\"", "\"e: [CAF\xc3\x89]\"") << "br9"
        << configFile("9", "\"c:\\cdda\\caf\xe9\"", "\"e: [CAF\xc3\x89]\"");
}

void TestForm1::endCheckWritesOnlyBitrate()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, click);
    QFETCH(QByteArray, written);
    writeStartupFile(settings::kConfigFileName, content);
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    QSignalSpy ended(&form, &Form1::programEnded);
    showAndActivate(form);
    if (!click.isEmpty())
        QTest::mouseClick(form.findChild<QRadioButton *>(click), Qt::LeftButton);

    QVERIFY(form.close());
    QCOMPARE(readStartupFile(settings::kConfigFileName), written);
    QCOMPARE(ended.count(), 1);
    QVERIFY(m_messages.isEmpty());
}

void TestForm1::endCheckWritesNothing_data()
{
    QTest::addColumn<QByteArray>("content"); // at the close; "absent": removed
    QTest::addColumn<QString>("message");   // a regular expression; empty: none
    QTest::newRow("file gone") << QByteArray("absent") << QString();
    QTest::newRow("line 1 empty") << configFile("3", "\"\"") << "^Run Setup first!$";
    QTest::newRow("not a number") << configFile("3", "\"c:\\cdda\"", "\"d:\"", "x") << "Line 13 .*ripstatn\\.cfg";
}

void TestForm1::endCheckWritesNothing()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    writeStartupFile(settings::kConfigFileName, configFile("3"));
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    QSignalSpy ended(&form, &Form1::programEnded);
    showAndActivate(form);
    // Setup saved something else, or the file went, while the window was open.
    if (content == "absent")
        QVERIFY(QFile::remove(m_startup->filePath(settings::kConfigFileName)));
    else
        writeStartupFile(settings::kConfigFileName, content);

    QVERIFY(form.close()); // never refused
    QCOMPARE(ended.count(), 1);
    if (content == "absent") {
        QVERIFY(!QFile::exists(m_startup->filePath(settings::kConfigFileName)));
    } else {
        QCOMPARE(readStartupFile(settings::kConfigFileName), content);
    }
    if (message.isEmpty()) {
        QVERIFY(m_messages.isEmpty());
    } else {
        QCOMPARE(m_messages.size(), 1);
        QVERIFY2(QRegularExpression(message).match(m_messages.first()).hasMatch(), qPrintable(m_messages.first()));
    }
}

// Started in a folder whose name is not UTF-8 text, the program says so and
// ends; neither the settings files there nor those of the folder the lossy
// name stands for are read or written.
void TestForm1::startupFolderNotUtf8()
{
    const QByteArray folder = latin1folder::make(m_startup->path());
    if (folder.isEmpty())
        QSKIP("The file system takes no name that is not UTF-8 text.");
    const auto removeFolder = qScopeGuard([&] { latin1folder::remove(folder); });
    const QByteArray garbled = QFile::encodeName(QFile::decodeName(folder));
    QVERIFY(garbled != folder);
    QVERIFY(QDir().mkdir(QFile::decodeName(garbled)));
    for (const QByteArray &in : {folder, garbled}) {
        QVERIFY(latin1folder::writeFile(in + "/ripstatn.cfg", configFile("3")));
        QVERIFY(latin1folder::writeFile(in + "/ripstemp.cfg", kTempSettings));
    }
    const QByteArray back = latin1folder::currentFolder();
    QVERIFY(::chdir(folder.constData()) == 0);
    const auto restore = qScopeGuard([&] {
        QVERIFY(::chdir(back.constData()) == 0);
        settings::setStartupFolder(m_startup->path());
    });
    settings::forgetStartupFolder();

    Form1 form;
    QVERIFY(!form.startCheck());
    QVERIFY(form.close()); // the end check, should the window be closed after all
    const QString fault = QStringLiteral("The current folder %1/lat<E9> cannot be used: its name is not UTF-8 text.")
                              .arg(m_startup->path());
    QVERIFY(!m_messages.isEmpty());
    for (const QString &message : std::as_const(m_messages))
        QCOMPARE(message, fault);
    for (const QByteArray &in : {folder, garbled})
        QCOMPARE(latin1folder::readFile(in + "/ripstatn.cfg"), configFile("3"));
}

void TestForm1::focusCheckWhenWindowHoldsFocus()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    QSignalSpy ended(&form, &Form1::programEnded);
    showAndActivate(form);
    QTRY_COMPARE(QApplication::focusWidget(), form.findChild<QWidget *>(objectnames::form1::kTrackList));

    // With no control that can take the focus, the window takes it itself
    // and checks the configuration, which has lost its CDDA folder.
    writeStartupFile(settings::kConfigFileName, configFile("0", "\"\""));
    QDialog other;
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    form.centralWidget()->setEnabled(false);
    form.activateWindow();
    QTRY_COMPARE(m_messages, QStringList{QStringLiteral("Run Setup first!")});
    QCOMPARE(QApplication::focusWidget(), &form);
    QCOMPARE(ended.count(), 1);
}

void TestForm1::sweepsOnFirstShowAndWhenWindowOfOursCloses()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    const auto makeWavs = [this] {
        for (int n = 1; n <= 31; ++n)
            m_home->writeFile(QStringLiteral("windows/temp/tmpfil%1.wav").arg(n), "RIFF");
        m_home->writeFile(QStringLiteral("windows/temp/keep.wav"), "RIFF");
    };
    const auto leftWavs = [this] {
        QStringList left = QDir(tempFolder()).entryList(QDir::Files);
        left.sort();
        return left;
    };
    const QStringList afterSweep = {QStringLiteral("keep.wav"), QStringLiteral("tmpfil31.wav")};
    makeWavs();

    Form1 form;
    QVERIFY(form.startCheck());
    QCOMPARE(leftWavs().size(), 32); // not before it is shown
    // Nor before its controls are painted: the user sees the window first.
    qsizetype wavsAtFirstPaint = -1;
    const PaintWatch watch(form.centralWidget(), [&] {
        if (wavsAtFirstPaint < 0)
            wavsAtFirstPaint = leftWavs().size();
    });
    showAndActivate(form);
    QTRY_COMPARE(leftWavs(), afterSweep);
    QCOMPARE(wavsAtFirstPaint, 32);

    // A job's files appear while a modal window of ours is open; when it
    // closes and the main window is active again, they go.
    QDialog job(&form);
    QTimer::singleShot(0, &job, [&] {
        makeWavs();
        job.accept();
    });
    job.exec();
    form.activateWindow(); // as the window manager does when the dialog goes
    QTRY_COMPARE(leftWavs(), afterSweep);
    QVERIFY(m_messages.isEmpty());

    // A message box closing is no window of ours going: once it has had
    // the focus and the main window has it again, the sweep that a window
    // of ours would have queued has not been.
    makeWavs();
    QMessageBox box(&form);
    QTimer::singleShot(0, &box, [&box] {
        QVERIFY(QTest::qWaitForWindowActive(&box));
        box.accept();
    });
    box.exec();
    form.activateWindow();
    QTRY_COMPARE(QGuiApplication::focusWindow(), form.windowHandle());
    QVERIFY(waitForPostedEvents());
    QCOMPARE(leftWavs().size(), 32);
}

void TestForm1::sweepReportsUnreadableTempSettings()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    Form1 form;
    const QSignalSpy ended(&form, &Form1::programEnded);
    QVERIFY(form.startCheck());
    showAndActivate(form);
    QTRY_COMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages.first().contains(QStringLiteral("ripstemp.cfg")), qPrintable(m_messages.first()));
    QCoreApplication::processEvents();
    QCOMPARE(ended.count(), 0); // the program goes on
}

void TestForm1::sizeRule()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    QVERIFY(!(form.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    showAndActivate(form);

    // The client area keeps the one size it is fixed at; the window adds the menu bar only.
    const QSize client = form.centralWidget()->maximumSize();
    QCOMPARE(form.centralWidget()->minimumSize(), client);
    const QSize whole(client.width(), client.height() + form.menuBar()->height());
    QCOMPARE(form.centralWidget()->size(), client);
    QCOMPARE(form.size(), whole);
    QCOMPARE(form.centralWidget()->mapToGlobal(QPoint(0, 0)), QPoint(twips::toPixels(1995), twips::toPixels(2130)));

    // The window system drags an edge: the window snaps back.
    form.windowHandle()->resize(whole + QSize(120, 80));
    QTRY_COMPARE(form.size(), whole);
    QCOMPARE(form.centralWidget()->size(), client);

    form.setWindowState(Qt::WindowMaximized);
    QTRY_COMPARE(form.windowState(), Qt::WindowNoState);
    QCOMPARE(form.size(), whole);

    form.showMinimized();
    QTRY_VERIFY(form.isMinimized());
    form.showNormal();
    QTRY_COMPARE(form.size(), whole);
}

void TestForm1::layout()
{
    // Every control lies inside what holds it, and the controls of the
    // client area span it nearly edge to edge, as they do when drawn in
    // twips converted to pixels. No two overlap, but for the panel that
    // lies behind Begin as its border.
    Form1 form;
    QWidget *client = form.centralWidget();
    QCOMPARE(client->size(), client->maximumSize()); // the size it is fixed at, which the controls span
    QCOMPARE(client->size(), client->minimumSize());
    QWidget *bitrates = form.findChild<QWidget *>(objectnames::form1::kBitrateFrame);
    QWidget *panel = form.findChild<QWidget *>(objectnames::form1::kBeginPanel);
    QWidget *begin = form.findChild<QWidget *>(objectnames::form1::kBeginButton);
    QRect spanned;
    // The client area and its frames hold the controls.
    QList<QWidget *> holders = {client};
    for (QGroupBox *frame : client->findChildren<QGroupBox *>(Qt::FindDirectChildrenOnly))
        holders.append(frame);
    for (QWidget *holder : holders) {
        const QList<QWidget *> controls = holder->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
        for (QWidget *control : controls) {
            const QString name = control->objectName();
            QVERIFY2(!control->geometry().isEmpty(), qPrintable(name));
            QRect room = holder->rect();
            if (control == bitrates) // its top edge lies just above the client area, its title still shown
                room.setTop(-control->fontMetrics().height() / 2);
            QVERIFY2(room.contains(control->geometry()), qPrintable(name + QStringLiteral(" outside its holder")));
            if (holder == client)
                spanned |= control->geometry();
            for (QWidget *other : controls) {
                if (other == control || !control->geometry().intersects(other->geometry()))
                    continue;
                const bool beginOnPanel = (control == begin && other == panel) || (control == panel && other == begin);
                QVERIFY2(beginOnPanel, qPrintable(name + QStringLiteral(" overlaps ") + other->objectName()));
            }
        }
    }
    QVERIFY(panel->geometry().contains(begin->geometry()));
    QVERIFY(client->children().indexOf(panel) < client->children().indexOf(begin)); // behind it
    const int margin = client->width() / 20;
    QVERIFY2(spanned.adjusted(-margin, -margin, margin, margin).contains(client->rect()),
             qPrintable(QStringLiteral("controls span %1 x %2 of %3 x %4")
                            .arg(spanned.width()).arg(spanned.height()).arg(client->width()).arg(client->height())));
}

void TestForm1::captionsFit()
{
    Form1 form;
    QWidget *client = form.centralWidget();
    QStringList checked;
    for (QWidget *control : client->findChildren<QWidget *>()) {
        if (captionOf(control).text.isEmpty())
            continue;
        // Nor may the edge of what it lies in hide any of it: Frame1 reaches
        // above the client area.
        const QString fault = captionFault(control, client);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        checked.append(control->objectName());
    }
    // Every control with a caption: the eleven bitrates, the frame titles,
    // the labels and buttons.
    checked.sort();
    QCOMPARE(checked, (QStringList{"Frame1", "Frame4", "Label1", "br1", "br10", "br11", "br2", "br3", "br4", "br5",
                                   "br6", "br7", "br8", "br9", "cmdplay", "cmdstart", "cmdtest", "wait"}));

    // The longest track entry, beside the scroll bar.
    auto *list = form.findChild<QListWidget *>(objectnames::form1::kTrackList);
    const QRect entry = list->visualItemRect(list->item(29));
    QVERIFY(list->fontMetrics().horizontalAdvance(list->item(29)->text()) <= entry.width());
}

void TestForm1::designFaces_data()
{
    addDesignFaceColumns();
    QTest::newRow("Label1") << "Label1" << "Arial" << 8.25 << false;
    QTest::newRow("cmdstart") << "cmdstart" << "Revel Medium" << 18.0 << true;
    QTest::newRow("Frame4") << "Frame4" << "MS Sans Serif" << 8.25 << true;
    QTest::newRow("Frame1") << "Frame1" << "MS Sans Serif" << 9.75 << false;
    QTest::newRow("br11") << "br11" << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("wait") << "wait" << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("Listtrack") << "Listtrack" << "MS Sans Serif" << 8.25 << false;
    QTest::newRow("cmdtest") << "cmdtest" << "MS Sans Serif" << 9.75 << true;
    QTest::newRow("cmdplay") << "cmdplay" << "MS Sans Serif" << 9.75 << true;
}

void TestForm1::designFaces()
{
    Form1 form;
    QString fault;
    const QWidget *control = designFaceOfRow(form, &fault);
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    QFETCH(QString, designFamily);
    QFETCH(double, points);
    QFETCH(bool, bold);
    QCOMPARE(control->font().stretch(), designFont(designFamily, points, bold).stretch());
    if (const auto *command = qobject_cast<const SSCommand *>(control)) {
        QVERIFY(!command->icon().isNull());
        QCOMPARE(command->iconSize(), QSize(32, 32));
        QCOMPARE(command->icon().availableSizes().value(0), QSize(32, 32));
    }
}

namespace {

const QColor kGrey(192, 192, 192);

QImage renderOf(QWidget *widget)
{
    return widget->grab().toImage();
}

} // namespace

void TestForm1::colours()
{
    Form1 form;
    const auto control = [&form](const char *name) { return form.findChild<QWidget *>(QLatin1String(name)); };
    QCOMPARE(renderOf(form.centralWidget()).pixelColor(2, 2), kGrey);

    // Blue text on light grey, in a black line.
    QWidget *label1 = control("Label1");
    const QImage label = renderOf(label1);
    QCOMPARE(label.pixelColor(0, 0), QColor(Qt::black));
    QCOMPARE(label.pixelColor(label.width() - 1, label.height() - 1), QColor(Qt::black));
    QCOMPARE(label.pixelColor(2, label.height() - 2), QColor(224, 224, 224));
    QVERIFY(anyPixel(label, [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; }));
    QVERIFY(!anyPixel(label, [](QColor c) { return c.red() > c.blue() + 10 || c.green() > c.blue() + 10; }));

    // Begin: a flat grey face inside its outline and bevel, in the raised
    // panel behind it.
    QWidget *begin = control("cmdstart");
    const QImage face = renderOf(begin);
    QCOMPARE(face.pixelColor(0, face.height() / 2), QColor(Qt::black));
    QCOMPARE(face.pixelColor(1, 1), QColor(Qt::white));
    QCOMPARE(face.pixelColor(4, 4), kGrey);
    QCOMPARE(face.pixelColor(face.width() - 5, face.height() - 5), kGrey);
    const QImage panel = renderOf(control("SSPanel1"));
    QCOMPARE(panel.pixelColor(0, 0), QColor(Qt::white));
    QCOMPARE(panel.pixelColor(panel.width() - 1, panel.height() - 1), QColor(128, 128, 128));

    // The frame's line runs through its title, clear of the first button
    // under it.
    QWidget *frame1 = control("Frame1");
    const QImage frame = renderOf(frame1);
    int line = 0;
    while (line < frame.height() && frame.pixelColor(0, line) == kGrey)
        ++line;
    QVERIFY2(line > 0 && line < frame1->fontMetrics().height(), qPrintable(QString::number(line)));
    QVERIFY(line + 1 < control("br11")->y());
}

void TestForm1::focusOrder()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    showAndActivate(form);
    QTRY_VERIFY(QApplication::focusWidget());
    QStringList order = {QApplication::focusWidget()->objectName()};
    for (int i = 0; i < 6; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    QCOMPARE(order, (QStringList{"Listtrack", "cmdstart", "cmdplay", "cmdtest", "br8", "wait", "Listtrack"}));

    // The raised panel shows round Begin and never covers it.
    QWidget *client = form.centralWidget();
    const QWidget *begin = form.findChild<QWidget *>(objectnames::form1::kBeginButton);
    QCOMPARE(client->childAt(begin->geometry().center()), begin);
    QCOMPARE(client->childAt(begin->geometry().topLeft() - QPoint(2, 2))->objectName(), objectnames::form1::kBeginPanel);
}

void TestForm1::accessKeys()
{
    writeStartupFile(settings::kConfigFileName, configFile());
    writeStartupFile(settings::kTempSettingsFileName, kTempSettings);
    Form1 form;
    QVERIFY(form.startCheck());
    showAndActivate(form);
    auto *begin = form.findChild<QPushButton *>(objectnames::form1::kBeginButton);
    QSignalSpy beginClicked(begin, &QPushButton::clicked);
    QTest::keyClick(&form, Qt::Key_B, Qt::AltModifier);
    QTRY_COMPARE(beginClicked.count(), 1);

    auto *about = form.findChild<QAction *>(objectnames::form1::kAboutMenu);
    QSignalSpy aboutTriggered(about, &QAction::triggered);
    // It opens the About window, modally: hidden again as OK does.
    QTimer hideAbout;
    connect(&hideAbout, &QTimer::timeout, [] {
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->hide();
    });
    hideAbout.start(10);
    QTest::keyClick(&form, Qt::Key_A, Qt::AltModifier);
    QTRY_COMPARE(aboutTriggered.count(), 1);
    QVERIFY(form.findChild<QWidget *>(objectnames::about::kWindow));
}

void TestForm1::accessibleNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("accessibleName");
    QTest::newRow("track list, named by its label") << "Listtrack" << int(QAccessible::List) << "Choose Track(s)";
    QTest::newRow("Begin") << "cmdstart" << int(QAccessible::Button) << ">Begin";
    QTest::newRow("Win CD-Player") << "cmdplay" << int(QAccessible::Button) << "Win CD-Player";
    QTest::newRow("Track Info") << "cmdtest" << int(QAccessible::Button) << "Track Info";
    QTest::newRow("panel behind Begin") << "SSPanel1" << int(QAccessible::Pane) << "";
    QTest::newRow("bitrate group") << "Frame1" << int(QAccessible::Grouping) << "Bitrate";
    QTest::newRow("a bitrate") << "br11" << int(QAccessible::RadioButton) << "256,000";
    QTest::newRow("check box") << "wait" << int(QAccessible::CheckBox) << "Edit WAV files between ripping and encoding";
    QTest::newRow("command line frame") << "Frame4" << int(QAccessible::Grouping) << "Command Line last used";
}

void TestForm1::accessibleNames()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, accessibleName);
    Form1 form;
    QWidget *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
    QVERIFY(accessible);
    QCOMPARE(int(accessible->role()), role);
    QCOMPARE(accessible->text(QAccessible::Name), accessibleName);
}

void TestForm1::trackList()
{
    Form1 form;
    auto *list = form.findChild<QListWidget *>(objectnames::form1::kTrackList);
    QCOMPARE(list->count(), 30);
    QCOMPARE(list->item(0)->text(), QStringLiteral("\u00a9----Track 1"));
    QCOMPARE(list->item(29)->text(), QStringLiteral("\u00a9----Track 30"));
    QCOMPARE(list->selectionMode(), QAbstractItemView::ExtendedSelection);
    QCOMPARE(form.selectedTrackCount(), 0);

    list->item(8)->setSelected(true);
    list->item(3)->setSelected(true);
    QCOMPARE(form.selectedTracks(), (QList<int>{4, 9}));
    QCOMPARE(form.selectedTrackCount(), 2);
    form.deselectAllTracks();
    QCOMPARE(form.selectedTrackCount(), 0);

    QVERIFY(!form.waitTicked());
    form.findChild<QCheckBox *>(objectnames::form1::kEditWavFilesBox)->setChecked(true);
    QVERIFY(form.waitTicked());
    form.setCommandLine(QStringLiteral("c:\\cdda\\cdda /T 3 /W /O /U"));
    QCOMPARE(form.findChild<QLabel *>(objectnames::form1::kCommandLineLabel)->text(), QStringLiteral("c:\\cdda\\cdda /T 3 /W /O /U"));
}

void TestForm1::cdPlayer()
{
    const auto restorePath = qScopeGuard([path = qgetenv("PATH")] { qputenv("PATH", path); });
    QTemporaryDir bin;
    qputenv("PATH", QFile::encodeName(bin.path()));
    Form1 form;
    auto *play = form.findChild<SSCommand *>(objectnames::form1::kCdPlayerButton);

    play->click();
    QCOMPARE(m_messages, QStringList{QStringLiteral("The program cdplayer cannot be started: it is not on the search path.")});

    const QString started = bin.filePath(QStringLiteral("started"));
    const QString script = bin.filePath(QStringLiteral("cdplayer"));
    QFile file(script);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n: > '" + QFile::encodeName(started) + "'\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin.path()) + ":/usr/bin:/bin");
    play->click();
    QTRY_VERIFY(QFile::exists(started));
    QCOMPARE(m_messages.size(), 1);
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"

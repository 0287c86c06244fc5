// Return, and Enter on the keypad, press the button that has the focus, in
// every window: the main window, the CD error and encoding windows, About,
// setup and the CD player; push buttons and 3-D command buttons alike.
#include "about/windows/formabout.h"
#include "ripstation/windows/form1.h"
#include "ripstation/windows/frmcderror.h"
#include "ripstation/windows/frmencoding.h"
#include "settings/settingsfiles.h"
#include "setup/windows/frmsetup.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/tools/cdplayer/recordingsink.h"
#include "tools/cdplayer/playerwindow.h"
#include "ui/messagebox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QByteArray kConfig = "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"d:\"\r\n0\r\n1\r\n0\r\n1\r\n0\r\n2\r\n1\r\n0\r\n0\r\n";

} // namespace

class TestReturnKey : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void pressesFocusedButton_data();
    void pressesFocusedButton();

private:
    std::unique_ptr<QWidget> makeWindow(const QString &window);

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    std::unique_ptr<Form1> m_mainWindow; // the encoding window's owner
};

void TestReturnKey::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_startup = std::make_unique<StartupFolder>();
    QVERIFY(m_startup->write(settings::kConfigFileName, kConfig));
    messagebox::setHandler([](const QString &, const QString &) {});
}

void TestReturnKey::cleanup()
{
    m_mainWindow.reset();
    messagebox::setHandler({});
    m_startup.reset();
    m_home.reset();
}

std::unique_ptr<QWidget> TestReturnKey::makeWindow(const QString &window)
{
    if (window == u"Form1")
        return std::make_unique<Form1>();
    if (window == u"FrmCDerror")
        return std::make_unique<FrmCDerror>();
    if (window == u"frmEncoding") {
        m_mainWindow = std::make_unique<Form1>();
        return std::make_unique<FrmEncoding>(QList<int>{}, false, m_mainWindow.get());
    }
    if (window == u"formAbout")
        return std::make_unique<FormAbout>(nullptr);
    if (window == u"frmSetup")
        return std::make_unique<FrmSetup>();
    return std::make_unique<cdplayer::PlayerWindow>(std::make_unique<RecordingSink>());
}

void TestReturnKey::pressesFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    const std::pair<const char *, QStringList> windows[] = {
        {"Form1", {"cmdstart", "cmdtest", "cmdplay"}},
        {"FrmCDerror", {"Command1", "Command3"}},
        {"frmEncoding", {"cmdencode"}},
        {"formAbout", {"Command1", "Command2", "cmdp1", "cmdp2"}},
        {"frmSetup", {"cmdok", "cmdcancel"}},
        {"CD player", {"playButton", "pauseButton", "stopButton", "previousButton", "nextButton", "ejectButton"}},
    };
    for (const auto &[window, buttons] : windows)
        for (const QString &button : buttons)
            QTest::addRow("%s %s", window, qPrintable(button)) << QString::fromLatin1(window) << button;
}

void TestReturnKey::pressesFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    const std::unique_ptr<QWidget> shown = makeWindow(window);
    auto *pressed = shown->findChild<QAbstractButton *>(button);
    QVERIFY(pressed);
    // What the button does is not the point here, and would open windows
    // and message boxes: only that it is pressed.
    QObject::disconnect(pressed, &QAbstractButton::clicked, nullptr, nullptr);
    QSignalSpy clicks(pressed, &QAbstractButton::clicked);
    // The encoding window runs its job once shown; its Encode button shows
    // only in the edit pause. It takes the key unshown, as the focus
    // widget it would be.
    const bool showWindow = window != u"frmEncoding";
    if (showWindow) {
        shown->show();
        shown->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(shown.get()));
    }

    const std::pair<Qt::Key, Qt::KeyboardModifiers> keys[] = {{Qt::Key_Return, Qt::NoModifier},
                                                              {Qt::Key_Enter, Qt::KeypadModifier}};
    int expected = 0;
    for (const auto &[key, modifiers] : keys) {
        // A CD player without a disc has its buttons disabled; a disabled
        // button takes no key.
        pressed->setEnabled(true);
        QWidget *target = pressed;
        if (showWindow) {
            pressed->setFocus(Qt::TabFocusReason);
            QVERIFY(pressed->hasFocus());
            target = QApplication::focusWidget();
        }
        QTest::keyClick(target, key, modifiers);
        QCOMPARE(clicks.size(), ++expected);
    }
}

QTEST_MAIN(TestReturnKey)
#include "tst_returnkey.moc"

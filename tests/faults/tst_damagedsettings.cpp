// The two settings files damaged in every way a disk, an editor or another
// program can damage them, as the main program reads them: from its start
// check through the sweep, the CD check, Begin and its job, to the end
// check. Each damage is either read as the file means it or named in a
// message; nothing crashes or hangs, and the damaged file keeps every byte.
#include "ripstation/windows/form1.h"
#include "ripstation/windows/objectnames.h"

#include "settings/settingsfiles.h"
#include "tests/support/postedevents.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "ui/messagebox.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

const QByteArray kConfig = "\"c:\\cdda\"\r\n\"c:\\l3enc\"\r\n\"c:\\mp3\"\r\n\"d:\"\r\n0\r\n1\r\n6\r\n0\r\n0\r\n0\r\n1\r\n0\r\n0\r\n";
const QByteArray kTempSettings = "\"c:\\windows\\temp\"\r\n0\r\n";
// What the folder row writes instead of content.
const QByteArray kFolder = "<folder>";

enum class When {
    AtStart,    // damaged before the program starts
    WhileOpen,  // damaged after the start check read it (setup or another program wrote it)
};

// Every byte value, CR and LF among them, twice over in two orders.
QByteArray everyByte()
{
    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    for (int i = 255; i >= 0; --i)
        bytes.append(char(i));
    return bytes;
}

// Ends any modal window that stays open past the bound, so that a hang fails
// the test instead of stopping it; tells whether it had to.
class ModalBound : public QObject
{
public:
    explicit ModalBound(int boundMs = 30000)
    {
        connect(&m_check, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (modal != m_modal) {
                m_modal = modal;
                m_since.start();
            } else if (modal && m_since.hasExpired(m_boundMs)) {
                m_hung = true;
                modal->hide(); // ends its modal loop
            }
        });
        m_boundMs = boundMs;
        m_check.start(50);
    }
    bool hung() const { return m_hung; }

private:
    QTimer m_check;
    QPointer<QWidget> m_modal;
    QElapsedTimer m_since;
    int m_boundMs = 0;
    bool m_hung = false;
};

} // namespace

Q_DECLARE_METATYPE(When)

class TestDamagedSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void mainProgramReads_data();
    void mainProgramReads();

private:
    void place(const QString &name, const QByteArray &content);
    // The file as it is now: its bytes, or kFolder for a folder holding nothing.
    QByteArray found(const QString &name) const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QStringList m_messages;
};

void TestDamagedSettings::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/mp3")));
    // An audio disc in d:, so that the CD check finds one and opens no window.
    QVERIFY(!m_home->setAudioDisc(u'd', {75}).isEmpty());
    m_startup = std::make_unique<StartupFolder>();
    m_messages.clear();
    messagebox::setHandler([this](const QString &, const QString &text) { m_messages.append(text); });
}

void TestDamagedSettings::cleanup()
{
    messagebox::setHandler({});
    m_startup.reset();
    m_home.reset();
}

void TestDamagedSettings::place(const QString &name, const QByteArray &content)
{
    const QString path = m_startup->filePath(name);
    QFile::remove(path);
    if (content == kFolder)
        QVERIFY(QDir().mkdir(path));
    else
        QVERIFY(m_startup->write(name, content));
}

QByteArray TestDamagedSettings::found(const QString &name) const
{
    const QString path = m_startup->filePath(name);
    if (QFileInfo(path).isDir())
        return QDir(path).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot) ? kFolder : "<full folder>";
    return m_startup->read(name);
}

void TestDamagedSettings::mainProgramReads_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<When>("when");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // a regular expression the first message matches; empty: none at all
    QTest::addColumn<bool>("jobRuns");    // Begin's job needs only what is left readable

    struct Damage
    {
        const char *name;
        QByteArray config;
        QByteArray temp;
        const char *message; // for both files; %1 stands for the file name
        bool tempJobRuns = false; // the damage leaves line 1 of ripstemp.cfg, all a job reads of it
    };
    const QByteArray megabyteLine = '"' + QByteArray(1 << 20, 'x') + "\"\r\n";
    const Damage damages[] = {
        {"empty", "", "", "^The settings file .*%1 ends after line 0; line 1 is missing\\.$"},
        {"short", kConfig.left(kConfig.indexOf("1\r\n6\r\n")), "\"c:\\windows\\temp\"\r\n",
         "^The settings file .*%1 ends after line \\d+; line \\d+ is missing\\.$", true},
        {"binary", everyByte(), everyByte(), "%1"},
        {"a CR alone ends each line", QByteArray(kConfig).replace("\r\n", "\r"),
         QByteArray(kTempSettings).replace("\r\n", "\r"), "%1 ends after line 1; line 2 is missing", true},
        {"a line of 1 MB", megabyteLine + kConfig, megabyteLine + kTempSettings,
         "^Line 1 of the settings file .*%1 is longer than 4096 bytes, more than any setting holds\\.$"},
        {"a folder in the file's place", kFolder, kFolder, "%1 cannot be read: it is a folder"},
        // Read as meant: a line end without its CR, and a last line without any.
        {"no CR before each LF", QByteArray(kConfig).replace("\r\n", "\n"),
         QByteArray(kTempSettings).replace("\r\n", "\n"), "", true},
        {"no line end after the last line", kConfig.chopped(2), kTempSettings.chopped(2), "", true},
    };
    for (const Damage &damage : damages) {
        const auto expected = [&](const QString &file) {
            QString message = QString::fromLatin1(damage.message);
            return message.replace(QStringLiteral("%1"), QRegularExpression::escape(file));
        };
        const QString config = settings::kConfigFileName;
        const QString temp = settings::kTempSettingsFileName;
        const bool accepted = !*damage.message;
        QTest::addRow("%s: %s", qPrintable(config), damage.name)
            << config << When::AtStart << damage.config << expected(config) << accepted;
        QTest::addRow("%s, while the window is open: %s", qPrintable(config), damage.name)
            << config << When::WhileOpen << damage.config << expected(config) << accepted;
        // The main program first reads ripstemp.cfg after its window is shown.
        QTest::addRow("%s: %s", qPrintable(temp), damage.name)
            << temp << When::AtStart << damage.temp << expected(temp) << damage.tempJobRuns;
    }
}

void TestDamagedSettings::mainProgramReads()
{
    QFETCH(QString, file);
    QFETCH(When, when);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QFETCH(bool, jobRuns);
    const bool accepted = message.isEmpty();
    const bool config = file == settings::kConfigFileName;
    place(settings::kConfigFileName, config && when == When::AtStart ? content : kConfig);
    place(settings::kTempSettingsFileName, config ? kTempSettings : content);
    // A WAV left by an earlier job: swept when ripstemp.cfg can be read.
    const QString leftWav = m_home->writeFile(QStringLiteral("windows/temp/tmpfil1.wav"), "left over");
    ModalBound bound;

    Form1 form;
    const bool started = form.startCheck();
    QCOMPARE(started, !(config && when == When::AtStart && !accepted));
    if (started) {
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The sweep after the first show: the WAV gone, or why not said.
        QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(leftWav) || !m_messages.isEmpty(), 30000);
        if (when == When::WhileOpen)
            place(file, content);
        // The CD check, Begin with its job, and the end check.
        form.findChild<QListWidget *>(objectnames::form1::kTrackList)->item(0)->setSelected(true);
        QVERIFY(waitForPostedEvents()); // the queued CD check has run
        form.findChild<QPushButton *>(objectnames::form1::kBeginButton)->click();
        form.close();
    }
    QVERIFY(!bound.hung());
    QVERIFY(!QApplication::activeModalWidget());

    if (accepted) {
        QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
        QVERIFY(!QFile::exists(leftWav));
        // Read as meant: Begin and the end check write the configuration back
        // with the values it held, in the file's own format.
        QCOMPARE(found(file), config ? kConfig : content);
    } else {
        QVERIFY(!m_messages.isEmpty());
        QVERIFY2(QRegularExpression(message).match(m_messages.first()).hasMatch(), qPrintable(m_messages.first()));
        QCOMPARE(found(file), content);
    }
    // A job runs only on settings it can read whole.
    QCOMPARE(QFile::exists(m_home->driveC() + QStringLiteral("/mp3/track1.mp3")), jobRuns);
    // Nothing half-written beside the settings files.
    QCOMPARE(QDir(m_startup->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             (QStringList{settings::kConfigFileName, settings::kTempSettingsFileName}));
}

QTEST_MAIN(TestDamagedSettings)
#include "tst_damagedsettings.moc"

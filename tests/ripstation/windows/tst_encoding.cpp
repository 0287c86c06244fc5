// Begin and the encoding window: the job from the track list to MP3 files,
// the edit pause, closing during a job, and the window's layout and size rule.
#include "ripstation/bitrates.h"
#include "ripstation/windows/form1.h"
#include "ripstation/windows/frmencoding.h"
#include "ripstation/windows/objectnames.h"

#include "platform/dos/hostfolder.h"
#include "settings/settingsfiles.h"
#include "tests/support/captions.h"
#include "tests/support/designface.h"
#include "tests/support/mp3frames.h"
#include "tests/support/startupfolder.h"
#include "tests/support/testhome.h"
#include "tests/support/toolrun.h"
#include "tools/mkcdimage/cdimage.h"
#include "ui/messagebox.h"
#include "ui/sspanel.h"
#include "ui/twips.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

#include <csignal>
#include <unistd.h>

namespace {

struct ConfigLines
{
    QByteArray l3encpath = "c:\\l3enc";
    QByteArray mp3path = "c:\\mp3";
    QByteArray cddrive = "d:";
    QByteArray bitrate = "0";
    QByteArray cdnum = "0";
};

QByteArray configFile(const ConfigLines &lines = {})
{
    return "\"c:\\cdda\"\r\n\"" + lines.l3encpath + "\"\r\n\"" + lines.mp3path + "\"\r\n\"" + lines.cddrive
         + "\"\r\n0\r\n1\r\n" + lines.bitrate + "\r\n0\r\n0\r\n0\r\n1\r\n0\r\n" + lines.cdnum + "\r\n";
}

QByteArray tempSettings(const QByteArray &folder = "c:\\windows\\temp")
{
    return "\"" + folder + "\"\r\n1\r\n";
}

struct Look
{
    QColor caption;
    SSPanel::Bevel bevel;
    SSPanel::Font3D lettering;
    friend bool operator==(const Look &, const Look &) = default;
};

const Look kPending{QColor(128, 0, 0), SSPanel::Raised, SSPanel::Flat};
const Look kRunning{QColor(0, 0, 128), SSPanel::Inset, SSPanel::RaisedLight};
const Look kFinished{QColor(0, 128, 0), SSPanel::Raised, SSPanel::InsetLight};

Look lookOf(const SSPanel *panel)
{
    return {panel->captionColor(), panel->outerBevel(), panel->font3D()};
}

QList<Look> looksOf(QWidget *window)
{
    QList<Look> looks;
    for (const char *name : {"Panel1", "Panel2", "Panel3"})
        looks.append(lookOf(window->findChild<SSPanel *>(QString::fromLatin1(name))));
    return looks;
}

// Waits for the encoding window while Begin runs, tells of it once it is
// shown (before its job starts), and records the looks of its indicators at
// every change of stage. Past its time bound it closes the window by force,
// so that a job that hangs fails the test instead of hanging it.
class EncodingWatch : public QObject
{
public:
    explicit EncodingWatch(std::function<void(FrmEncoding *)> opened = {}, int boundMs = 60000)
        : m_opened(std::move(opened))
    {
        qApp->installEventFilter(this);
        QTimer::singleShot(boundMs, this, [this] {
            if (m_window && m_window->isVisible()) {
                m_timedOut = true;
                m_window->hide(); // ends its modal loop
            }
        });
    }

    bool eventFilter(QObject *object, QEvent *event) override
    {
        auto *window = qobject_cast<FrmEncoding *>(object);
        if (event->type() != QEvent::Show || !window || window == m_window)
            return false;
        m_window = window;
        ++m_openings;
        connect(&window->job(), &Job::stageChanged, this, [this](Job::Stage stage) {
            m_stages.append(stage);
            m_looks.append(looksOf(m_window));
        });
        if (m_opened)
            m_opened(window);
        return false;
    }

    int openings() const { return m_openings; }
    bool timedOut() const { return m_timedOut; }
    QList<Job::Stage> stages() const { return m_stages; }
    QList<QList<Look>> looks() const { return m_looks; }
    FrmEncoding *window() const { return m_window; }

private:
    std::function<void(FrmEncoding *)> m_opened;
    QPointer<FrmEncoding> m_window;
    int m_openings = 0;
    bool m_timedOut = false;
    QList<Job::Stage> m_stages;
    QList<QList<Look>> m_looks;
};

} // namespace

class TestEncoding : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void beginWithoutSelection();
    void beginWithUnreadableConfig();
    void beginSavesBitrate_data();
    void beginSavesBitrate();
    void wholeJobMakesMp3Files();
    void editPause();
    void closeInEditPause();
    void closeDuringRun();
    void faultEndsJob_data();
    void faultEndsJob();
    void sizeRule();
    void layout();
    void killedJobSweptAtNextStart();

private:
    // Stand-ins for cdda.exe and l3enc.exe, written into c:\cdda and
    // c:\l3enc: each records its arguments and folder in runs.txt, and makes
    // the file it was asked for. The ripper's WAV file holds "track <n>",
    // the encoder's MP3 file the WAV file's bytes. With `gated` the ripper
    // waits for the file "go" in the home before it ends.
    void installStandIns(bool gated = false);
    QStringList runs() const;
    void openGate() const;
    void startForm(Form1 &form);
    void select(Form1 &form, const QList<int> &tracks);
    void pressBegin(Form1 &form);
    QString tempFile(const QString &name) const { return m_home->driveC() + QStringLiteral("/windows/temp/") + name; }
    QString mp3File(const QString &name) const { return m_home->driveC() + QStringLiteral("/mp3/") + name; }
    QStringList tempFolderFiles() const;

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<StartupFolder> m_startup;
    QStringList m_messages;
    std::function<void(const QString &)> m_onMessage;
};

void TestEncoding::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    QVERIFY(QDir().mkpath(m_home->driveC() + QStringLiteral("/mp3")));
    m_startup = std::make_unique<StartupFolder>();
    QVERIFY(m_startup->write(settings::kConfigFileName, configFile()));
    QVERIFY(m_startup->write(settings::kTempSettingsFileName, tempSettings()));
    m_messages.clear();
    m_onMessage = {};
    messagebox::setHandler([this](const QString &, const QString &text) {
        m_messages.append(text);
        if (m_onMessage)
            m_onMessage(text);
    });
}

void TestEncoding::cleanup()
{
    messagebox::setHandler({});
    m_startup.reset();
    m_home.reset();
}

void TestEncoding::installStandIns(bool gated)
{
    const QByteArray home = QFile::encodeName(m_home->path());
    // A DOS name on c: as the host path the stand-ins write.
    const QByteArray toHost = "host() { printf '%s' \"$1\" | sed -e 's|^[cC]:|" + QFile::encodeName(m_home->driveC())
                            + "|' -e 's|\\\\|/|g'; }\n";
    const QByteArray gate = gated ? "while [ ! -e '" + home + "/go' ]; do sleep 0.01; done\n" : "";
    const QByteArray cdda = "#!/bin/sh\n" + toHost + "printf 'cdda %s\\n' \"$*\" >> '" + home
                          + "/runs.txt'\n"
                            "track=$2; while [ $# -gt 1 ]; do [ \"$1\" = /F ] && out=$2; shift; done\n"
                            "echo \"track $track\" > \"$(host \"$out\")\"\n"
                          + gate;
    const QByteArray l3enc = "#!/bin/sh\n" + toHost + "printf 'l3enc %s in %s\\n' \"$*\" \"$PWD\" >> '" + home
                           + "/runs.txt'\n"
                             "cp \"$(host \"$1\")\" \"$(host \"$2\")\"\n";
    // writeFile replaces the home's links to the real tools, not the tools.
    for (const auto &[path, script] : {std::pair{QStringLiteral("cdda/cdda.exe"), cdda},
                                        std::pair{QStringLiteral("l3enc/l3enc.exe"), l3enc}}) {
        const QString program = m_home->writeFile(path, script);
        QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

QStringList TestEncoding::runs() const
{
    QFile file(m_home->path() + QStringLiteral("/runs.txt"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

void TestEncoding::openGate() const
{
    QFile(m_home->path() + QStringLiteral("/go")).open(QIODevice::WriteOnly);
}

QStringList TestEncoding::tempFolderFiles() const
{
    return QDir(m_home->driveC() + QStringLiteral("/windows/temp")).entryList(QDir::Files | QDir::Hidden);
}

void TestEncoding::startForm(Form1 &form)
{
    QVERIFY(form.startCheck());
    form.show();
    form.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&form));
}

void TestEncoding::select(Form1 &form, const QList<int> &tracks)
{
    auto *list = form.findChild<QListWidget *>(objectnames::form1::kTrackList);
    for (int track : tracks)
        list->item(track - 1)->setSelected(true);
}

void TestEncoding::pressBegin(Form1 &form)
{
    form.findChild<QPushButton *>(objectnames::form1::kBeginButton)->click();
}

void TestEncoding::beginWithoutSelection()
{
    Form1 form;
    startForm(form);
    const QByteArray before = m_startup->read(settings::kConfigFileName);
    EncodingWatch watch;
    pressBegin(form);
    QCOMPARE(m_messages, QStringList{"You must select at least 1 track to encode."});
    QCOMPARE(watch.openings(), 0);
    QCOMPARE(m_startup->read(settings::kConfigFileName), before);
}

void TestEncoding::beginWithUnreadableConfig()
{
    Form1 form;
    startForm(form);
    select(form, {1});
    // Damaged after the start check read it.
    QByteArray damaged = configFile();
    damaged.replace("\r\n0\r\n0\r\n0\r\n1\r\n", "\r\nx\r\n0\r\n0\r\n1\r\n");
    QVERIFY(m_startup->write(settings::kConfigFileName, damaged));
    EncodingWatch watch;
    pressBegin(form);
    QCOMPARE(watch.openings(), 0);
    QCOMPARE(m_messages.size(), 1);
    QVERIFY2(m_messages[0].contains(QStringLiteral("ripstatn.cfg")) && m_messages[0].contains(QStringLiteral("Line 8")),
             qPrintable(m_messages[0]));
    QCOMPARE(m_startup->read(settings::kConfigFileName), damaged);
}

void TestEncoding::beginSavesBitrate_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QByteArray>("code");
    QTest::newRow("192,000") << "br10" << QByteArray("10");
    QTest::newRow("256,000") << "br11" << QByteArray("11");
    QTest::newRow("112,000") << "br8" << QByteArray("8");
}

void TestEncoding::beginSavesBitrate()
{
    QFETCH(QString, button);
    QFETCH(QByteArray, code);
    installStandIns();
    // A volume label after the drive letter and a device number with a
    // fraction are written back as they were read.
    ConfigLines lines;
    lines.cddrive = "d: [MUSIC]";
    lines.cdnum = "2.5";
    QVERIFY(m_startup->write(settings::kConfigFileName, configFile(lines)));
    Form1 form;
    startForm(form);
    select(form, {2, 5});
    form.findChild<QRadioButton *>(button)->setChecked(true);

    QByteArray atOpening;
    EncodingWatch watch([&](FrmEncoding *) { atOpening = m_startup->read(settings::kConfigFileName); });
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QCOMPARE(watch.openings(), 1);
    lines.bitrate = code;
    QCOMPARE(atOpening, configFile(lines));
    QCOMPARE(form.selectedTracks(), (QList<int>{2, 5}));
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));
}

void TestEncoding::wholeJobMakesMp3Files()
{
    // A disc of three tracks in d:, the real cdda.exe and l3enc.exe.
    const QList<qint64> sectors = {150, 75, 113};
    cdimage::ImageSpec spec;
    for (qint64 length : sectors)
        spec.tracks.append({cdimage::TrackKind::Audio, length});
    const QString cue = m_home->path() + QStringLiteral("/disc.cue");
    const platform::Status written = cdimage::writeImage(cue, spec);
    QVERIFY2(written.ok(), qPrintable(written.error()));
    m_home->setDrive(u'd', cue);
    ConfigLines lines;
    lines.bitrate = "9";
    QVERIFY(m_startup->write(settings::kConfigFileName, configFile(lines)));
    const QString folderBefore = QDir::currentPath();

    Form1 form;
    startForm(form);
    select(form, {1, 3});
    form.findChild<QRadioButton *>(bitrateOfCode(9)->buttonName())->setChecked(true);
    EncodingWatch watch;
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(u'\n')));

    // The stages in order, each indicator running, then finished.
    using Stage = Job::Stage;
    QCOMPARE(watch.stages(), (QList<Stage>{Stage::Ripping, Stage::Encoding, Stage::Cleanup, Stage::Done}));
    QCOMPARE(watch.looks().value(0), (QList<Look>{kRunning, kPending, kPending}));
    QCOMPARE(watch.looks().value(1), (QList<Look>{kFinished, kRunning, kPending}));
    QCOMPARE(watch.looks().value(2), (QList<Look>{kFinished, kFinished, kRunning}));
    QCOMPARE(watch.looks().value(3), (QList<Look>{kRunning, kPending, kPending}));

    QCOMPARE(QDir(m_home->driveC() + QStringLiteral("/mp3")).entryList(QDir::Files),
             (QStringList{"track1.mp3", "track3.mp3"}));
    QCOMPARE(tempFolderFiles(), QStringList());
    QCOMPARE(form.findChild<QLabel *>(objectnames::form1::kCommandLineLabel)->text(),
             QStringLiteral("l3enc c:\\windows\\temp\\tmpfil2.wav c:\\mp3\\track3.mp3 -br 128000"));
    QCOMPARE(QDir::currentPath(), folderBefore);

    for (int track : {1, 3}) {
        QFile file(mp3File(QStringLiteral("track%1.mp3").arg(track)));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QString fault;
        const QList<mp3frames::Frame> frames = mp3frames::readFrames(file.readAll(), &fault);
        QVERIFY2(!frames.isEmpty(), qPrintable(QStringLiteral("track %1: %2").arg(track).arg(fault)));
        for (const mp3frames::Frame &frame : frames)
            QCOMPARE(frame.bitrateKbps, 128);
    }
    const QString mpg123 = QStandardPaths::findExecutable(QStringLiteral("mpg123"));
    if (mpg123.isEmpty())
        QSKIP("mpg123 is not installed; the frames were checked, the length of the sound was not");
    for (int track : {1, 3}) {
        // Decoded to raw 16-bit stereo: the track's length, to a millisecond.
        QProcess decoder;
        decoder.start(mpg123, {QStringLiteral("-q"), QStringLiteral("-s"), mp3File(QStringLiteral("track%1.mp3").arg(track))});
        QVERIFY(decoder.waitForFinished(30000));
        QCOMPARE(decoder.exitCode(), 0);
        const qint64 decodedFrames = decoder.readAllStandardOutput().size() / 4;
        const qint64 expected = sectors[track - 1] * cdimage::kFramesPerSector;
        QVERIFY2(std::abs(decodedFrames - expected) <= 44,
                 qPrintable(QStringLiteral("track %1: %2 frames decoded, %3 expected")
                                .arg(track).arg(decodedFrames).arg(expected)));
    }
}

void TestEncoding::editPause()
{
    installStandIns();
    Form1 form;
    startForm(form);
    select(form, {2, 4, 6});
    form.findChild<QCheckBox *>(objectnames::form1::kEditWavFilesBox)->setChecked(true);

    bool encodeShown = false;
    bool batchDuringPause = true;
    QList<Look> looksInPause;
    EncodingWatch watch([&](FrmEncoding *window) {
        m_onMessage = [&, window](const QString &) {
            if (m_messages.size() > 1)
                return; // the end of the job
            // The box of the pause is open over the window.
            auto *encode = window->findChild<QPushButton *>(objectnames::encoding::kEncodeButton);
            encodeShown = encode->isVisible();
            looksInPause = looksOf(window);
            batchDuringPause = QFile::exists(tempFile(QStringLiteral("l3encset.bat")));
            QVERIFY(QFile::remove(tempFile(QStringLiteral("tmpfil2.wav"))));
            QTimer::singleShot(0, encode, &QPushButton::click);
        };
    });
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QCOMPARE(m_messages, (QStringList{"Go to c:\\windows\\temp to edit the WAVs.\n(that is "
                                          + platform::pathForUser(tempFile({}), QDir::homePath()) + ")",
                                      "1 of the 3 tracks chosen did not become an MP3 file:\n"
                                      "Track 4: its WAV file was deleted in the edit pause."}));
    QVERIFY(encodeShown);
    QVERIFY(!batchDuringPause);
    QCOMPARE(looksInPause, (QList<Look>{kRunning, kPending, kPending}));
    using Stage = Job::Stage;
    QCOMPARE(watch.stages(),
             (QList<Stage>{Stage::Ripping, Stage::EditPause, Stage::Encoding, Stage::Cleanup, Stage::Done}));

    // The first and third tracks keep their own WAV files and numbers.
    const QStringList encoded = runs().filter(QStringLiteral("l3enc"));
    QCOMPARE(encoded.size(), 2);
    QVERIFY2(encoded[0].startsWith(QStringLiteral("l3enc c:\\windows\\temp\\tmpfil1.wav c:\\mp3\\track2.mp3 in ")),
             qPrintable(encoded[0]));
    QVERIFY2(encoded[1].startsWith(QStringLiteral("l3enc c:\\windows\\temp\\tmpfil3.wav c:\\mp3\\track6.mp3 in ")),
             qPrintable(encoded[1]));
    // ... run in the L3ENC folder.
    QVERIFY2(encoded[0].endsWith(QStringLiteral(" in ") + m_home->driveC() + QStringLiteral("/l3enc")),
             qPrintable(encoded[0]));
    QFile track6(mp3File(QStringLiteral("track6.mp3")));
    QVERIFY(track6.open(QIODevice::ReadOnly));
    QCOMPARE(track6.readAll(), QByteArray("track 6\n"));
    QVERIFY(!QFile::exists(mp3File(QStringLiteral("track4.mp3"))));
    QCOMPARE(tempFolderFiles(), QStringList());
}

void TestEncoding::closeInEditPause()
{
    installStandIns();
    Form1 form;
    startForm(form);
    select(form, {1, 2});
    form.findChild<QCheckBox *>(objectnames::form1::kEditWavFilesBox)->setChecked(true);
    EncodingWatch watch([&](FrmEncoding *window) {
        m_onMessage = [window](const QString &) { QTimer::singleShot(0, window, &QWidget::close); };
    });
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QCOMPARE(watch.stages().last(), Job::Stage::EditPause);
    QCOMPARE(tempFolderFiles(), QStringList());
    QCOMPARE(QDir(m_home->driveC() + QStringLiteral("/mp3")).entryList(QDir::Files), QStringList());
    QVERIFY(runs().filter(QStringLiteral("l3enc")).isEmpty());
    // Begin has returned; the main window takes input again.
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(form.selectedTracks(), (QList<int>{1, 2}));
}

void TestEncoding::closeDuringRun()
{
    installStandIns(true);
    Form1 form;
    startForm(form);
    select(form, {1, 2});
    bool stayedOpen = false;
    QString notice;
    EncodingWatch watch([&](FrmEncoding *window) {
        // A close request while CDDA still runs only stops the job.
        auto closeWhenRunning = std::make_shared<QTimer>();
        connect(closeWhenRunning.get(), &QTimer::timeout, window, [&, window, closeWhenRunning] {
            if (!window->job().isRunning() || runs().isEmpty())
                return;
            closeWhenRunning->stop();
            window->close();
            stayedOpen = window->isVisible();
            notice = window->findChild<QLabel *>(objectnames::encoding::kInstructions)->text();
            QTimer::singleShot(50, this, [this] { openGate(); });
        });
        closeWhenRunning->start(5);
    });
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QVERIFY(stayedOpen);
    QCOMPARE(notice, QStringLiteral("This window will close when the console window is closed."));
    // The run ended; no further stage started, and the close swept the WAV files.
    QCOMPARE(watch.stages(), (QList<Job::Stage>{Job::Stage::Ripping, Job::Stage::Done}));
    QVERIFY(runs().filter(QStringLiteral("l3enc")).isEmpty());
    QCOMPARE(tempFolderFiles(), QStringList());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestEncoding::faultEndsJob_data()
{
    QTest::addColumn<QByteArray>("tempFolder");
    QTest::addColumn<QByteArray>("l3encFolder");
    QTest::addColumn<QString>("message");
    QTest::newRow("temporary folder missing")
        << QByteArray("c:\\gone") << QByteArray("c:\\l3enc")
        << "The temporary folder c:\\gone does not exist. Choose another Temp Dir. in Setup.";
    QTest::newRow("L3ENC folder missing")
        << QByteArray("c:\\windows\\temp") << QByteArray("c:\\nowhere")
        << "The L3ENC folder c:\\nowhere cannot be made current. The folder c:\\nowhere does not exist.";
}

void TestEncoding::faultEndsJob()
{
    QFETCH(QByteArray, tempFolder);
    QFETCH(QByteArray, l3encFolder);
    QFETCH(QString, message);
    installStandIns();
    ConfigLines lines;
    lines.l3encpath = l3encFolder;
    QVERIFY(m_startup->write(settings::kConfigFileName, configFile(lines)));
    QVERIFY(m_startup->write(settings::kTempSettingsFileName, tempSettings(tempFolder)));
    const QString oldMp3 = m_home->writeFile(QStringLiteral("mp3/track1.mp3"), "an older encoding");
    Form1 form;
    startForm(form);
    select(form, {1});
    EncodingWatch watch;
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QCOMPARE(m_messages.value(0), message);
    QFile mp3(oldMp3);
    QVERIFY(mp3.open(QIODevice::ReadOnly));
    QCOMPARE(mp3.readAll(), QByteArray("an older encoding"));
    QCOMPARE(tempFolderFiles(), QStringList());
    QVERIFY(!QApplication::activeModalWidget());
}

void TestEncoding::sizeRule()
{
    installStandIns();
    Form1 form;
    startForm(form);
    select(form, {1});
    form.findChild<QCheckBox *>(objectnames::form1::kEditWavFilesBox)->setChecked(true);
    QSize designSize;
    bool mainMinimized = false;
    bool bothRestored = false;
    QSize afterMaximize;
    EncodingWatch watch([&](FrmEncoding *window) {
        m_onMessage = [&, window](const QString &) {
            QTimer::singleShot(0, window, [&, window] {
                designSize = window->size();
                window->showMinimized();
                QTRY_VERIFY(form.isMinimized());
                mainMinimized = form.isMinimized();
                window->showNormal();
                QTRY_VERIFY(!form.isMinimized());
                bothRestored = !window->isMinimized() && !form.isMinimized();
                window->showMaximized();
                QTRY_VERIFY(!window->isMaximized());
                afterMaximize = window->size();
                window->close();
            });
        };
    });
    pressBegin(form);
    QVERIFY(!watch.timedOut());
    QCOMPARE(designSize, twips::size(3615, 1875));
    QVERIFY(mainMinimized);
    QVERIFY(bothRestored);
    QCOMPARE(afterMaximize, designSize);
}

void TestEncoding::layout()
{
    Form1 form;
    FrmEncoding window(form.selectedTracks(), form.waitTicked(), &form);
    QCOMPARE(window.windowTitle(), QStringLiteral("Encoding Songs. . ."));
    QCOMPARE(window.size(), twips::size(3615, 1875));
    QVERIFY(!(window.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);

    struct Control
    {
        const char *name;
        QRect twips;
        const char *caption;
        const char *designFamily;
        double points;
    };
    const Control controls[] = {
        {"lblhistart", {120, 120, 3375, 1215},
         "Ripstation will continue as you exit from each completed program. CTRL-C will end either.", "Nimrod", 12},
        {"cmdencode", {1020, 630, 1575, 495}, "Encode", "MS Sans Serif", 12},
        {"Panel1", {120, 1410, 975, 375}, "1--Rip", "Phinster", 7.5},
        {"Panel2", {1320, 1410, 975, 375}, "2--Encode", "Phinster", 7.5},
        {"Panel3", {2520, 1410, 975, 375}, "3--Cleanup", "Phinster", 7.5},
        {"Label4", {1125, 1470, 210, 240}, "->", "MS Sans Serif", 9.75},
        {"Label5", {2325, 1470, 210, 240}, "->", "MS Sans Serif", 9.75},
    };
    window.show();
    for (const Control &c : controls) {
        auto *control = window.findChild<QWidget *>(QString::fromLatin1(c.name));
        QVERIFY2(control, c.name);
        const QRect designed = twips::rect(c.twips.x(), c.twips.y(), c.twips.width(), c.twips.height());
        if (qobject_cast<QLabel *>(control) && QByteArray(c.name).startsWith("Label"))
            QCOMPARE(control->pos(), designed.topLeft()); // the arrows are sized to their text
        else
            QCOMPARE(control->geometry(), designed);
        QCOMPARE(captionOf(control).text, QString::fromLatin1(c.caption));
        const QString faceFault = designFaceFault(control, QString::fromLatin1(c.designFamily), c.points, true);
        QVERIFY2(faceFault.isEmpty(), qPrintable(faceFault));
        if (control->isVisible()) {
            const QString fault = captionFault(control, &window);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }
        // Screen readers hear each control by its caption.
        if (auto *panel = qobject_cast<SSPanel *>(control))
            QCOMPARE(QAccessible::queryAccessibleInterface(panel)->text(QAccessible::Name), panel->caption());
    }
    // Encode lies over the text and shows only in the pause; its caption fits.
    auto *encode = window.findChild<QPushButton *>(objectnames::encoding::kEncodeButton);
    QVERIFY(!encode->isVisible());
    encode->show();
    QVERIFY2(captionFault(encode, &window).isEmpty(), qPrintable(captionFault(encode, &window)));
    // At the start the lights show the colours they were drawn in.
    QCOMPARE(looksOf(&window), (QList<Look>{{QColor(0, 0, 192), SSPanel::Inset, SSPanel::RaisedLight},
                                            {QColor(192, 0, 0), SSPanel::Raised, SSPanel::Flat},
                                            {QColor(192, 0, 0), SSPanel::Raised, SSPanel::Flat}}));
}

void TestEncoding::killedJobSweptAtNextStart()
{
    // A job whose program is killed while CDDA runs leaves the WAV file it
    // made; the main window's start sweeps it.
    installStandIns(true);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("RIPSTATION_CONSOLE"), QStringLiteral("none"));
    toolrun::Setup driverSetup;
    driverSetup.program = QStringLiteral("jobdriver");
    driverSetup.arguments = {QStringLiteral("1")};
    driverSetup.workingDir = m_startup->path();
    driverSetup.environment = environment;
    driverSetup.childModifier = [] { setsid(); }; // the job's console runs go with it
    toolrun::Process driver(driverSetup);
    QVERIFY(driver.start());
    QTRY_VERIFY_WITH_TIMEOUT(!runs().isEmpty() && QFile::exists(tempFile(QStringLiteral("tmpfil1.wav"))), 20000);
    ::kill(-pid_t(driver.pid()), SIGKILL);
    const toolrun::Result killed = driver.finish();
    QVERIFY(killed.crashed);
    QVERIFY(QFile::exists(tempFile(QStringLiteral("tmpfil1.wav"))));

    toolrun::Setup programSetup = driverSetup;
    programSetup.program = QStringLiteral("ripstatn");
    programSetup.arguments = {};
    programSetup.childModifier = {};
    toolrun::Process program(programSetup);
    QVERIFY(program.start());
    QTRY_VERIFY_WITH_TIMEOUT(!QFile::exists(tempFile(QStringLiteral("tmpfil1.wav"))), 20000);
    program.process().kill();
    program.finish();
}

QTEST_MAIN(TestEncoding)
#include "tst_encoding.moc"

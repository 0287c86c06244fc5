// The temporary settings file, the names of the temporary files and the sweep.
#include "platform/dos/home.h"
#include "ripstation/tempfiles.h"
#include "settings/settingsfiles.h"
#include "settings/tempsettings.h"
#include "tests/support/scopedvariable.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>

#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTempFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void readsTempSettings_data();
    void readsTempSettings();
    void absentTempSettings();
    void tempSettingsThatAreNoFile();
    void names_data();
    void names();
    void sweep();
    void sweepOfAbsentOrEmptyFolder();
    void sweepReportsWhatItCannotDelete();
    void folderHeldByAnotherProgram();
    void tempFolderMustBePrivate_data();
    void tempFolderMustBePrivate();
    void newHomeHasPrivateTempFolder();

private:
    void writeTempSettings(const QByteArray &content);
    QString tempFolder() const { return m_home->driveC() + QStringLiteral("/windows/temp"); }

    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<QTemporaryDir> m_startup;
};

void TestTempFiles::init()
{
    m_home = std::make_unique<TestHome>();
    m_startup = std::make_unique<QTemporaryDir>();
    settings::setStartupFolder(m_startup->path());
}

void TestTempFiles::cleanup()
{
    m_home.reset();
}

void TestTempFiles::writeTempSettings(const QByteArray &content)
{
    QFile file(m_startup->filePath(QStringLiteral("ripstemp.cfg")));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestTempFiles::readsTempSettings_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<qint16>("skip");
    QTest::newRow("defaults") << QByteArray("\"c:\\windows\\temp\"\r\n0\r\n") << "c:\\windows\\temp" << qint16(0);
    QTest::newRow("blanks and commas") << QByteArray("\"c:\\my temp, 2\"\r\n1\r\n") << "c:\\my temp, 2" << qint16(1);
    QTest::newRow("empty folder") << QByteArray("\"\"\r\n0\r\n") << "" << qint16(0);
    QTest::newRow("Latin-1") << QByteArray("\"c:\\caf\xe9\"\r\n0\r\n") << "c:\\caf\u00e9" << qint16(0);
    QTest::newRow("UTF-8") << QByteArray("\"c:\\caf\xc3\xa9\"\r\n0\r\n") << "c:\\caf\u00e9" << qint16(0);
}

void TestTempFiles::readsTempSettings()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, folder);
    QFETCH(qint16, skip);
    writeTempSettings(content);
    QCOMPARE(readTempFolder().value(), folder);
    const auto both = readTempSettings();
    QVERIFY(both);
    QCOMPARE(both->folder, folder);
    QCOMPARE(both->skipCdCheck, skip);
}

void TestTempFiles::absentTempSettings()
{
    const auto folder = readTempFolder();
    QVERIFY(!folder);
    QVERIFY2(folder.error().contains(QStringLiteral("ripstemp.cfg")), qPrintable(folder.error()));
    writeTempSettings("\"c:\\windows\\temp\"\r\n");
    QVERIFY(readTempFolder());
    QVERIFY(!readTempSettings()); // line 2 missing
}

void TestTempFiles::tempSettingsThatAreNoFile()
{
    // A named pipe is refused at once, never waited on; a folder names the
    // fault instead of passing for a missing file.
    const QString path = m_startup->filePath(QStringLiteral("ripstemp.cfg"));
    QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    // Should the read wait on the pipe, a writer comes after two seconds to
    // let it go, and the test fails instead of hanging.
    std::atomic<bool> done = false;
    std::thread release([&done, path] {
        for (int i = 0; i < 200 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (const int fd = done ? -1 : ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK); fd >= 0)
            ::close(fd);
    });
    QElapsedTimer timer;
    timer.start();
    const auto pipe = readTempFolder();
    const bool waited = !done.exchange(true) && timer.elapsed() >= 2000;
    release.join();
    QVERIFY2(!waited, "the read waited on the pipe");
    QVERIFY(!pipe);
    QVERIFY2(pipe.error().contains(QStringLiteral("ripstemp.cfg cannot be read: it is a named pipe")), qPrintable(pipe.error()));

    QVERIFY(QFile::remove(path));
    QVERIFY(QDir(m_startup->path()).mkdir(QStringLiteral("ripstemp.cfg")));
    const auto folder = readTempSettings();
    QVERIFY(!folder);
    QVERIFY2(folder.error().contains(QStringLiteral("it is a folder")), qPrintable(folder.error()));
}

void TestTempFiles::names_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("k");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder") << "c:\\windows\\temp" << 1 << "c:\\windows\\temp\\tmpfil1.wav";
    QTest::newRow("no leading zeros") << "c:\\temp" << 12 << "c:\\temp\\tmpfil12.wav";
    QTest::newRow("trailing backslash") << "c:\\" << 3 << "c:\\tmpfil3.wav";
    QTest::newRow("empty: current drive's root") << "" << 30 << "\\tmpfil30.wav";
}

void TestTempFiles::names()
{
    QFETCH(QString, folder);
    QFETCH(int, k);
    QFETCH(QString, name);
    QCOMPARE(tempWavName(folder, k), name);
}

void TestTempFiles::sweep()
{
    QStringList kept = {QStringLiteral("tmpfil31.wav"), QStringLiteral("tmpfil0.wav"), QStringLiteral("tmpfil01.wav"),
                        QStringLiteral("other.wav"), QStringLiteral("cddaset.bat")};
    for (int n = 1; n <= 30; ++n)
        m_home->writeFile(QStringLiteral("windows/temp/tmpfil%1.wav").arg(n), "RIFF");
    for (const QString &name : kept)
        m_home->writeFile(QStringLiteral("windows/temp/") + name, "x");

    QVERIFY(sweepTempWavs(QStringLiteral("c:\\windows\\temp")));
    QStringList left = QDir(tempFolder()).entryList(QDir::Files, QDir::Name);
    std::sort(kept.begin(), kept.end());
    QCOMPARE(left, kept);
}

void TestTempFiles::sweepOfAbsentOrEmptyFolder()
{
    QVERIFY(sweepTempWavs(QStringLiteral("c:\\windows\\temp")));
    QVERIFY(sweepTempWavs(QStringLiteral("c:\\no such folder")));
    QVERIFY(sweepTempWavs(QStringLiteral("x:\\no such drive")));
}

void TestTempFiles::sweepReportsWhatItCannotDelete()
{
    // The folder refuses removals (to root too, who runs the sweep without
    // the capabilities that override file modes). The sweep names every
    // file it cannot delete, not just the first, and deletes nothing else.
    const QString stuck = m_home->writeFile(QStringLiteral("windows/temp/tmpfil1.wav"), "x");
    const QString other = m_home->writeFile(QStringLiteral("windows/temp/tmpfil2.wav"), "x");
    const QString kept = m_home->writeFile(QStringLiteral("windows/temp/other.wav"), "x");
    const writefaults::UnwritableFolder locked(tempFolder());
    QVERIFY(locked.isValid());
    platform::Status status = platform::success();
    QString why;
    if (!writefaults::runHeldByModes([&] { status = sweepTempWavs(QStringLiteral("c:\\windows\\temp")); }, &why))
        QSKIP(qPrintable(why));

    QVERIFY(!status);
    QVERIFY2(status.error().contains(QStringLiteral("c:\\windows\\temp\\tmpfil1.wav")), qPrintable(status.error()));
    QVERIFY2(status.error().contains(QStringLiteral("c:\\windows\\temp\\tmpfil2.wav")), qPrintable(status.error()));
    QVERIFY(!status.error().contains(QStringLiteral("other.wav")));
    for (const QString &file : {stuck, other, kept})
        QVERIFY(QFileInfo::exists(file));
}

void TestTempFiles::folderHeldByAnotherProgram()
{
    // Another program holds the folder, as a job in another window does:
    // no job can take it and the sweep leaves it alone. Killed, the holder
    // lets go, so the files it left are swept.
    const QString flock = QStandardPaths::findExecutable(QStringLiteral("flock"));
    if (flock.isEmpty())
        QSKIP("no flock program (util-linux) to hold the folder from another process");
    const QString wav = m_home->writeFile(QStringLiteral("windows/temp/tmpfil1.wav"), "a rip");
    writeTempSettings("\"c:\\windows\\temp\"\r\n0\r\n");
    // One process, which holds the lock until it is killed.
    QProcess holder;
    holder.start(QStringLiteral("/bin/sh"),
                 {QStringLiteral("-c"), QStringLiteral("exec 9<\"$1\" && flock --exclusive 9 && echo held && exec sleep 60"),
                  QStringLiteral("sh"), tempFolder()});
    QVERIFY(holder.waitForReadyRead(10000));
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    const platform::Result<platform::FolderLock> taken = takeTempFolder(QStringLiteral("c:\\windows\\temp"));
    QVERIFY(!taken);
    QVERIFY2(taken.error().startsWith(QStringLiteral("The temporary folder c:\\windows\\temp is in use by another job")),
             qPrintable(taken.error()));
    QVERIFY(sweepTempFolder());
    QVERIFY(QFileInfo::exists(wav));

    holder.kill();
    QVERIFY(holder.waitForFinished());
    QVERIFY(sweepTempFolder());
    QVERIFY(!QFileInfo::exists(wav));
    const platform::Result<platform::FolderLock> free = takeTempFolder(QStringLiteral("c:\\windows\\temp"));
    QVERIFY2(free && free->state() == platform::FolderLock::State::Held, qPrintable(free.error()));
}

void TestTempFiles::tempFolderMustBePrivate_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("folder"); // DOS; %z: z:\ and the home's host path in DOS form
    QTest::addColumn<QString>("reason"); // after "cannot be used: "; %s: the host folder of c:\shared; empty: usable
    QTest::newRow("own folder") << "" << "c:\\windows\\temp" << "";
    QTest::newRow("folder anyone may write") << "temp 0777" << "c:\\windows\\temp"
                                             << "others can write in it (permissions 0777)";
    QTest::newRow("group-shared folder") << "temp 2775" << "c:\\windows\\temp"
                                         << "others can write in it (permissions 2775)";
    QTest::newRow("sticky folder reached through z:") << "temp 1777" << "%z\\drive_c\\windows\\temp"
                                                      << "others can write in it (permissions 1777)";
    QTest::newRow("another user's folder") << "owner" << "c:\\windows\\temp"
                                           << "it belongs to another user (user id 65534)";
    QTest::newRow("a link to a shared folder") << "link" << "c:\\link" << "others can write in it (permissions 0777)";
    QTest::newRow("a folder on its way that anyone may write")
        << "shared above" << "c:\\shared\\mine" << "%s, a folder on its way, lets others rename its entries (permissions 0777)";
    QTest::newRow("own folder in a sticky folder") << "sticky above" << "c:\\shared\\mine" << "";
}

void TestTempFiles::tempFolderMustBePrivate()
{
    QFETCH(QString, layout);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    const QString shared = m_home->driveC() + QStringLiteral("/shared");
    const auto setMode = [](const QString &of, mode_t mode) { return ::chmod(QFile::encodeName(of).constData(), mode) == 0; };
    QVERIFY(QDir().mkpath(shared + QStringLiteral("/mine")));
    if (layout.startsWith(QStringLiteral("temp ")))
        QVERIFY(setMode(tempFolder(), layout.mid(5).toUInt(nullptr, 8)));
    else if (layout == QStringLiteral("shared above"))
        QVERIFY(setMode(shared, 0777));
    else if (layout == QStringLiteral("sticky above"))
        QVERIFY(setMode(shared, 01777));
    else if (layout == QStringLiteral("link")) {
        QVERIFY(setMode(shared, 0777));
        QVERIFY(QFile::link(shared, m_home->driveC() + QStringLiteral("/link")));
    } else if (layout == QStringLiteral("owner")) {
        if (geteuid() != 0)
            QSKIP("Only root can give a folder to another user.");
        QCOMPARE(::chown(QFile::encodeName(tempFolder()).constData(), 65534, 65534), 0);
    }
    folder.replace(QStringLiteral("%z"), QStringLiteral("z:") + QString(m_home->path()).replace(u'/', u'\\'));

    const platform::Status checked = checkTempFolder(folder);
    if (reason.isEmpty()) {
        QVERIFY2(checked, qPrintable(checked.error()));
        return;
    }
    QVERIFY(!checked);
    reason.replace(QStringLiteral("%s"), QFileInfo(shared).canonicalFilePath());
    const QStringList lines = checked.error().split(u'\n');
    QCOMPARE(lines.first(), QStringLiteral("The temporary folder %1 cannot be used: %2. A job keeps its files only in a "
                                           "folder that nobody else can change; choose another Temp Dir. in Setup.")
                                .arg(folder, reason));
    // The Linux folder under it, as for the other faults of the folder.
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.last().startsWith(QStringLiteral("(that is ")), qPrintable(lines.last()));
}

void TestTempFiles::newHomeHasPrivateTempFolder()
{
    // Made under a umask that lets the group write, as some desktops set it.
    QTemporaryDir base;
    QVERIFY(base.isValid());
    const QString home = base.filePath(QStringLiteral("new-home"));
    const ScopedVariable homeVariable("RIPSTATION_HOME", QFile::encodeName(home));
    const mode_t previous = ::umask(002);
    const bool made = platform::ensureHome().ok();
    ::umask(previous);
    QVERIFY(made);
    for (const char *folder : {"", "/dosdevices", "/drive_c", "/drive_c/windows", "/drive_c/windows/temp", "/drive_c/cdda"}) {
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(home + QLatin1String(folder)).constData(), &st), 0);
        QVERIFY2((st.st_mode & (S_IWGRP | S_IWOTH)) == 0, folder);
    }
    const platform::Status checked = checkTempFolder(QStringLiteral("c:\\windows\\temp"));
    QVERIFY2(checked, qPrintable(checked.error()));
}

QTEST_GUILESS_MAIN(TestTempFiles)
#include "tst_tempfiles.moc"

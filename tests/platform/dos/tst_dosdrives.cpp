// The DOS drives over the host file system: the platform home, the drive
// table, paths both ways, file look-ups and the current drive and folder.
#include "platform/dos/currentfolder.h"
#include "platform/dos/dospath.h"
#include "platform/dos/drives.h"
#include "platform/dos/home.h"
#include "platform/dos/homepath.h"
#include "platform/dos/lookup.h"
#include "tests/support/latin1folder.h"
#include "tests/support/testhome.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

class TestDosDrives : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void firstUseCreatesHome();
    void homeThatCannotBeCreated();
    void lookUpsCreateNoHome();
    void driveTable();
    void driveTextAndLabel();
    void unknownAndDanglingDrives();

    void dosToHost_data();
    void dosToHost();
    void hostToDos_data();
    void hostToDos();
    void emptyHostPathLiesOnNoDrive();
    void refusedHostNames_data();
    void refusedHostNames();
    void joinsWithOneBackslash_data();
    void joinsWithOneBackslash();
    void splitsAtLastSeparator_data();
    void splitsAtLastSeparator();
    void matchesNamesInFolder_data();
    void matchesNamesInFolder();
    void namesLostInDecoding();
    void fileArguments_data();
    void fileArguments();
    void pathsUseTheTableGiven();

    void lookups();
    void wildcards_data();
    void wildcards();
    void patternMatching_data();
    void patternMatching();
    void deleteFile();

    void currentDriveAndFolder();
    void currentFolderNotUtf8();

private:
    std::unique_ptr<TestHome> m_home;
    QString m_startDir;
};

void TestDosDrives::init()
{
    m_startDir = QDir::currentPath();
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
    m_home->writeFile(QStringLiteral("Music/Album One/song.wav"), "x");
    m_home->writeFile(QStringLiteral("windows/temp/tmpfil1.wav"), "x");
    m_home->writeFile(QStringLiteral("windows/temp/.hidden.wav"), "x");
    m_home->writeFile(QStringLiteral("windows/temp/.tmpfil2.wav.AbC123"), "x"); // a file writer's temporary name
    m_home->writeFile(QStringLiteral(".config/Settings"), "x");
    m_home->writeFile(QStringLiteral("windows/temp/readme"), "x");
    QDir(m_home->driveC()).mkpath(QStringLiteral("windows/temp/folder.wav"));
    QVERIFY(QDir::setCurrent(m_home->driveC()));
    QVERIFY(platform::setCurrentDrive(u'c'));
}

void TestDosDrives::cleanup()
{
    QDir::setCurrent(m_startDir);
    m_home.reset();
}

void TestDosDrives::firstUseCreatesHome()
{
    const QString home = m_home->path();
    QCOMPARE(platform::homePath(), QFileInfo(home).absoluteFilePath());
    QCOMPARE(QFileInfo(home + QStringLiteral("/dosdevices/c:")).symLinkTarget(),
             QFileInfo(m_home->driveC()).absoluteFilePath());
    QCOMPARE(QFileInfo(home + QStringLiteral("/dosdevices/z:")).symLinkTarget(), QStringLiteral("/"));
    QVERIFY(QFileInfo(m_home->driveC() + QStringLiteral("/windows/temp")).isDir());
    // The tools stand where the settings expect them, as links to the built ones.
    const QString cdda = m_home->driveC() + QStringLiteral("/cdda/cdda.exe");
    const QString l3enc = m_home->driveC() + QStringLiteral("/l3enc/l3enc.exe");
    const QString built = QCoreApplication::applicationDirPath();
    QCOMPARE(QFileInfo(cdda).symLinkTarget(), built + QStringLiteral("/cdda.exe"));
    QCOMPARE(QFileInfo(l3enc).symLinkTarget(), built + QStringLiteral("/l3enc.exe"));

    // A second use leaves what the user arranged and renews only a link
    // that points nowhere.
    QFile::remove(home + QStringLiteral("/dosdevices/z:"));
    QFile::remove(cdda);
    QVERIFY(QFile::link(QStringLiteral("/nowhere/cdda.exe"), cdda));
    QFile::remove(l3enc);
    m_home->writeFile(QStringLiteral("l3enc/l3enc.exe"), "the user's own");
    QVERIFY(platform::ensureHome());
    QVERIFY(!QFileInfo::exists(home + QStringLiteral("/dosdevices/z:")));
    QCOMPARE(QFileInfo(cdda).symLinkTarget(), built + QStringLiteral("/cdda.exe"));
    QVERIFY(!QFileInfo(l3enc).isSymLink());
}

void TestDosDrives::homeThatCannotBeCreated()
{
    const QString file = m_home->writeFile(QStringLiteral("plainfile"));
    qputenv("RIPSTATION_HOME", QFile::encodeName(file + QStringLiteral("/home")));
    const auto home = platform::ensureHome();
    QVERIFY(!home);
    QVERIFY2(home.error().contains(file), qPrintable(home.error()));
    QVERIFY(!platform::toHostPath(QStringLiteral("c:\\x")));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\x")));
    qputenv("RIPSTATION_HOME", QFile::encodeName(m_home->path()));
}

void TestDosDrives::lookUpsCreateNoHome()
{
    const QString absent = m_home->path() + QStringLiteral("/not yet");
    qputenv("RIPSTATION_HOME", QFile::encodeName(absent));
    const auto table = platform::DriveTable::load();
    QVERIFY(!table);
    QVERIFY2(table.error().contains(absent), qPrintable(table.error()));
    QVERIFY(!platform::toHostPath(QStringLiteral("c:\\windows")));
    QVERIFY(!platform::toDosPath(m_home->driveC()));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\windows\\temp\\tmpfil1.wav")));
    QVERIFY(!platform::findFirstFile(QStringLiteral("c:\\*.*")));
    QVERIFY(!platform::currentDosFolder());
    QVERIFY(!platform::setCurrentDrive(u'c'));
    QVERIFY(!platform::resolveFileArgument(QStringLiteral("c:\\x.wav")));
    QVERIFY(!QFileInfo::exists(absent));
    // Only the call made at start creates it.
    QVERIFY(platform::ensureHome());
    QVERIFY(QFileInfo(absent + QStringLiteral("/dosdevices/c:")).isSymLink());
    qputenv("RIPSTATION_HOME", QFile::encodeName(m_home->path()));
}

void TestDosDrives::driveTable()
{
    QTemporaryDir image;
    const QString cue = image.filePath(QStringLiteral("disc.cue"));
    QFile(cue).open(QIODevice::WriteOnly);
    m_home->setDrive(u'd', cue);
    m_home->setDrive(u'E', image.path()); // letters are taken in either case
    const auto table = platform::DriveTable::load();
    QVERIFY(table);
    QStringList letters;
    for (const platform::Drive &d : table->drives())
        letters.append(QString(d.letter));
    QCOMPARE(letters, QStringList({"c", "d", "e", "z"}));
    QCOMPARE(table->drive(u'D')->kind, platform::DriveKind::CdRom);
    QCOMPARE(table->drive(u'e')->kind, platform::DriveKind::FixedDisk);
    QCOMPARE(table->cdromDrives().size(), 1);
}

void TestDosDrives::driveTextAndLabel()
{
    QTemporaryDir image;
    const QString cue = image.filePath(QStringLiteral("empty.cue"));
    QFile(cue).open(QIODevice::WriteOnly);
    m_home->setDrive(u'd', cue);
    const auto table = platform::DriveTable::load();
    QVERIFY(table);
    const platform::Drive c = table->drive(u'c').value();
    const platform::Drive d = table->drive(u'd').value();
    QCOMPARE(c.discLabel(), QString());
    QCOMPARE(c.displayText(QStringLiteral("ignored")), QStringLiteral("c:"));
    QCOMPARE(d.discLabel(), QString()); // an image that holds no disc
    QCOMPARE(d.displayText(QString()), QStringLiteral("d:"));
    QCOMPARE(d.displayText(QStringLiteral("Audio CD")), QStringLiteral("d: [Audio CD]"));
}

void TestDosDrives::unknownAndDanglingDrives()
{
    m_home->setDrive(u'q', QStringLiteral("/nonexistent/folder"));
    const auto table = platform::DriveTable::load();
    QVERIFY(table);
    const auto unknown = table->drive(u'x');
    QVERIFY(!unknown);
    QVERIFY2(unknown.error().contains(QStringLiteral("x:")), qPrintable(unknown.error()));
    const auto dangling = table->drive(u'q');
    QVERIFY(!dangling);
    QVERIFY2(dangling.error().contains(QStringLiteral("/nonexistent/folder")), qPrintable(dangling.error()));
    QVERIFY(!platform::toHostPath(QStringLiteral("q:\\file")));
    QVERIFY(!platform::fileExists(QStringLiteral("q:\\file")));

    // A link target, like any name a message quotes, cannot steer a terminal.
    m_home->setDrive(u'r', QStringLiteral("/nonexistent/\x1b]0;x\x07"));
    const auto escaped = platform::DriveTable::load()->drive(u'r');
    QCOMPARE(escaped.error(), QStringLiteral("Drive r: points at /nonexistent/^[]0;x^G, which does not exist."));
    QCOMPARE(platform::setCurrentFolder(QStringLiteral("c:\\no\u009bpe")).error(),
             QStringLiteral("The folder c:\\no<U+009B>pe does not exist."));
    // A name that looks like a place marker of the message stays as it is.
    const platform::Drive c = platform::DriveTable::load()->drive(u'c').value();
    QCOMPARE(platform::toDosPathOn(QStringLiteral("/elsewhere/%1%2"), c).error(),
             QStringLiteral("The folder /elsewhere/%1%2 does not lie on drive c:."));
}

void TestDosDrives::dosToHost_data()
{
    QTest::addColumn<QString>("dos");
    QTest::addColumn<QString>("host"); // relative to drive_c, or absolute when it starts with '/'
    QTest::newRow("root") << "c:\\" << "";
    QTest::newRow("exact") << "c:\\Music\\Album One\\song.wav" << "Music/Album One/song.wav";
    QTest::newRow("any case") << "C:\\MUSIC\\album one\\SONG.WAV" << "Music/Album One/song.wav";
    QTest::newRow("new file keeps its name") << "c:\\music\\New.MP3" << "Music/New.MP3";
    QTest::newRow("forward slashes") << "c:/windows/temp" << "windows/temp";
    QTest::newRow("dot dot stops at root") << "c:\\..\\..\\windows" << "windows";
    QTest::newRow("rooted on current drive") << "\\windows\\temp\\tmpfil1.wav" << "windows/temp/tmpfil1.wav";
    QTest::newRow("relative to current folder") << "music" << "Music";
    QTest::newRow("z is the host root") << "z:\\etc" << "/etc";
    QTest::newRow("through a hidden folder") << "c:\\.config\\Settings" << ".config/Settings";
    QTest::newRow("hidden folder, any case") << "c:\\.CONFIG\\settings" << ".config/Settings";
}

void TestDosDrives::dosToHost()
{
    QFETCH(QString, dos);
    QFETCH(QString, host);
    const QString expected = host.startsWith(u'/') ? host
                             : host.isEmpty()      ? QFileInfo(m_home->driveC()).canonicalFilePath()
                                                   : QFileInfo(m_home->driveC()).canonicalFilePath() + u'/' + host;
    const auto mapped = platform::toHostPath(dos);
    QVERIFY2(mapped, qPrintable(mapped.error()));
    QCOMPARE(mapped.value(), expected);
}

void TestDosDrives::hostToDos_data()
{
    QTest::addColumn<QString>("host"); // relative to drive_c, or absolute
    QTest::addColumn<QString>("dos");  // HOME: the platform home's host path, in DOS form
    QTest::newRow("drive root") << "" << "c:\\";
    QTest::newRow("folder") << "Music/Album One" << "c:\\Music\\Album One";
    QTest::newRow("trailing slash") << "windows/temp/" << "c:\\windows\\temp";
    QTest::newRow("not yet there") << "windows/temp/new.wav" << "c:\\windows\\temp\\new.wav";
    QTest::newRow("outside drive c") << "/etc" << "z:\\etc";
    QTest::newRow("host root") << "/" << "z:\\";
    QTest::newRow("under a hidden folder") << ".config/Settings" << "c:\\.config\\Settings";
    // Beside drive_c, a folder whose name begins with drive_c's: not on c:.
    QTest::newRow("a folder whose name extends drive c's") << "../drive_c2/music" << "z:HOME\\drive_c2\\music";
}

void TestDosDrives::hostToDos()
{
    QFETCH(QString, host);
    QFETCH(QString, dos);
    const QString path = host.startsWith(u'/') ? host : m_home->driveC() + u'/' + host;
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    dos.replace(QStringLiteral("HOME"), QFileInfo(m_home->path()).canonicalFilePath().replace(u'/', u'\\'));
    const auto mapped = platform::toDosPath(path);
    QVERIFY2(mapped, qPrintable(mapped.error()));
    QCOMPARE(mapped.value(), dos);
}

// An empty host path names no folder: it is refused at once. (It once sent
// the search for its existing part climbing for good, eating memory.) The
// call runs in a child process, so that a hang ends in a failure here.
void TestDosDrives::emptyHostPathLiesOnNoDrive()
{
    int result[2];
    QVERIFY(::pipe(result) == 0);
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        ::close(result[0]);
        const auto mapped = platform::toDosPath(QString());
        const QByteArray error = mapped ? QByteArray("mapped to ") + mapped.value().toUtf8() : mapped.error().toUtf8();
        const bool written = ::write(result[1], error.constData(), size_t(error.size())) == error.size();
        ::_exit(written ? 0 : 1);
    }
    ::close(result[1]);
    const auto reap = qScopeGuard([&] {
        ::close(result[0]);
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    });
    pollfd ready{result[0], POLLIN, 0};
    if (::poll(&ready, 1, 10000) != 1)
        QFAIL("toDosPath(\"\") has not returned within 10 s");
    char buffer[1024];
    const ssize_t n = ::read(result[0], buffer, sizeof buffer);
    const QString error = QString::fromUtf8(buffer, n > 0 ? n : 0);
    QVERIFY2(error.contains(QStringLiteral("lies on no DOS drive")), qPrintable(error));
}

void TestDosDrives::refusedHostNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("shown"); // control characters never reach a message as they are
    QTest::newRow("backslash") << "a\\b" << "backslash" << "a\\b";
    QTest::newRow("double quote") << "say \"hi\"" << "double quote" << "say \"hi\"";
    QTest::newRow("tab") << "tab\there" << "control character" << "tab\there";
    QTest::newRow("escape") << "\x1b[31mred" << "control character" << "^[[31mred";
    QTest::newRow("delete") << "del\x7f" << "control character" << "del^?";
    QTest::newRow("C1 control") << QString::fromUtf8("csi\xc2\x9b") << "control character" << "csi<U+009B>";
}

void TestDosDrives::refusedHostNames()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QFETCH(QString, shown);
    QVERIFY(QDir(m_home->driveC()).mkdir(name));
    const auto mapped = platform::toDosPath(m_home->driveC() + u'/' + name + QStringLiteral("/file.wav"));
    QVERIFY(!mapped);
    QVERIFY2(mapped.error().contains(reason), qPrintable(mapped.error()));
    QVERIFY2(mapped.error().contains(u'"' + shown + u'"'), qPrintable(mapped.error()));
    QCOMPARE(platform::unfitNameReason(name).isEmpty(), false);
    // The current folder in such a folder has no DOS form either.
    QVERIFY(QDir::setCurrent(m_home->driveC() + u'/' + name));
    QVERIFY(!platform::currentDosFolder());
}

void TestDosDrives::joinsWithOneBackslash_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("joined");
    QTest::newRow("folder") << "c:\\windows\\temp" << "c:\\windows\\temp\\x.wav";
    QTest::newRow("drive root") << "c:\\" << "c:\\x.wav";
    QTest::newRow("empty: root of the current drive") << "" << "\\x.wav";
}

void TestDosDrives::joinsWithOneBackslash()
{
    QFETCH(QString, folder);
    QFETCH(QString, joined);
    QCOMPARE(platform::joinDos(folder, QStringLiteral("x.wav")), joined);
}

void TestDosDrives::splitsAtLastSeparator_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("name");
    QTest::newRow("folder and name") << "c:\\windows\\temp\\x.wav" << "c:\\windows\\temp" << "x.wav";
    QTest::newRow("drive root") << "c:\\x.wav" << "c:\\" << "x.wav";
    QTest::newRow("drive without separator") << "c:x.wav" << "c:" << "x.wav";
    QTest::newRow("root of the current drive") << "\\x.wav" << "\\" << "x.wav";
    QTest::newRow("relative folder") << "..\\bin\\tool" << "..\\bin" << "tool";
    QTest::newRow("bare name") << "x.wav" << "" << "x.wav";
    QTest::newRow("forward slashes") << "c:/temp/x.wav" << "c:/temp" << "x.wav";
    QTest::newRow("mixed, last one counts") << "c:\\a/b\\x" << "c:\\a/b" << "x";
    QTest::newRow("ends in a separator") << "c:\\temp\\" << "c:\\temp" << "";
    QTest::newRow("host path") << "/usr/bin/env" << "/usr/bin" << "env";
    QTest::newRow("host root") << "/env" << "/" << "env";
}

void TestDosDrives::splitsAtLastSeparator()
{
    QFETCH(QString, path);
    QFETCH(QString, folder);
    QFETCH(QString, name);
    const platform::DosPathSplit split = platform::splitLastName(path);
    QCOMPARE(split.folder, folder);
    QCOMPARE(split.name, name);
}

void TestDosDrives::matchesNamesInFolder_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("anyEntry");     // what resolving a path lands on ("" for nothing)
    QTest::addColumn<QString>("visibleFiles"); // what a look-up lands on
    QTest::newRow("exact") << "Song.WAV" << "Song.WAV" << "Song.WAV";
    QTest::newRow("other case") << "song.wav" << "Song.WAV" << "Song.WAV";
    QTest::newRow("exact name first, else the first in name order") << "ReadMe" << "README" << "README";
    QTest::newRow("exact name preferred") << "readme" << "readme" << "readme";
    QTest::newRow("hidden, exact") << ".hidden.wav" << ".hidden.wav" << "";
    QTest::newRow("hidden, other case") << ".HIDDEN.WAV" << ".hidden.wav" << "";
    QTest::newRow("folder") << "album" << "Album" << "";
    QTest::newRow("file beside a folder of the same name") << "DISC" << "Disc" << "disc";
    QTest::newRow("link to a file") << "link.wav" << "link.wav" << "link.wav";
    QTest::newRow("dangling link") << "Broken.wav" << "broken.wav" << "";
    QTest::newRow("absent") << "nothing.wav" << "" << "";
}

void TestDosDrives::matchesNamesInFolder()
{
    QFETCH(QString, name);
    QFETCH(QString, anyEntry);
    QFETCH(QString, visibleFiles);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    for (const char *file : {"Song.WAV", "README", "readme", ".hidden.wav", "disc"})
        QFile(folder.filePath(QString::fromLatin1(file))).open(QIODevice::WriteOnly);
    QVERIFY(folder.mkdir(QStringLiteral("Album")) && folder.mkdir(QStringLiteral("Disc")));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("Song.WAV")), folder.filePath(QStringLiteral("link.wav"))));
    QVERIFY(QFile::link(folder.filePath(QStringLiteral("gone")), folder.filePath(QStringLiteral("broken.wav"))));

    using platform::EntryFilter;
    QCOMPARE(platform::matchNameInFolder(dir.path(), name, EntryFilter::AnyEntry).value_or(QString()), anyEntry);
    QCOMPARE(platform::matchNameInFolder(dir.path(), name, EntryFilter::VisibleFiles).value_or(QString()),
             visibleFiles);
    // Several names at once find the same, in the order of the names.
    const QStringList both = platform::matchNamesInFolder(dir.path(), {QStringLiteral("nothing"), name, name},
                                                          EntryFilter::VisibleFiles);
    QCOMPARE(both, visibleFiles.isEmpty() ? QStringList() : QStringList({visibleFiles, visibleFiles}));
    // Wildcards see the visible files only.
    QCOMPARE(platform::matchPatternInFolder(dir.path(), QStringLiteral("*"), EntryFilter::VisibleFiles),
             QStringList({"README", "Song.WAV", "disc", "link.wav", "readme"}));
}

void TestDosDrives::namesLostInDecoding()
{
    // A host name that is not UTF-8 decodes with U+FFFD in place of its
    // bytes; no DOS name may stand for it, or it would be looked up garbled.
    QTemporaryDir dir;
    const QByteArray raw = QFile::encodeName(dir.path()) + "/caf\xe9.wav";
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    if (fd < 0)
        QSKIP("this file system does not take a name that is not UTF-8");
    ::close(fd);
    const auto removeRaw = qScopeGuard([&] { ::unlink(raw.constData()); }); // QTemporaryDir cannot name it
    using platform::EntryFilter;
    QVERIFY(!platform::matchNameInFolder(dir.path(), QStringLiteral("caf\uFFFD.wav"), EntryFilter::AnyEntry));
    QVERIFY(!platform::matchNameInFolder(dir.path(), QStringLiteral("CAF\uFFFD.WAV"), EntryFilter::AnyEntry));
    QVERIFY(platform::matchPatternInFolder(dir.path(), QStringLiteral("*.wav"), EntryFilter::VisibleFiles).isEmpty());
    // A name that holds U+FFFD as text is an ordinary name.
    QFile(dir.filePath(QStringLiteral("x\uFFFD.wav"))).open(QIODevice::WriteOnly);
    QCOMPARE(platform::matchNameInFolder(dir.path(), QStringLiteral("X\uFFFD.WAV"), EntryFilter::VisibleFiles),
             QStringLiteral("x\uFFFD.wav"));
}

void TestDosDrives::fileArguments_data()
{
    QTest::addColumn<QByteArray>("argument"); // as it comes in argv
    QTest::addColumn<QString>("host");        // under drive_c when relative; "" when refused
    QTest::addColumn<QString>("message");     // what the refusal shows
    QTest::newRow("DOS path") << QByteArray("C:\\WINDOWS\\TEMP\\TMPFIL1.WAV") << "windows/temp/tmpfil1.wav" << "";
    QTest::newRow("DOS path, UTF-8 name") << QByteArray("c:\\music\\caf\xc3\xa9.mp3")
                                          << QString::fromUtf8("Music/caf\xc3\xa9.mp3") << "";
    QTest::newRow("U+FFFD as text is a name") << QByteArray("c:\\\xef\xbf\xbd.wav") << "\uFFFD.wav" << "";
    QTest::newRow("host path") << QByteArray("/tmp//x.wav") << "/tmp/x.wav" << "";
    QTest::newRow("DOS path, double quote") << QByteArray("c:\\a\"b.wav") << ""
                                            << "\"a\"b.wav\" in c:\\a\"b.wav cannot stand in a DOS path: "
                                               "it holds a double quote";
    QTest::newRow("DOS path, control character") << QByteArray("c:\\a\x1b]0;x\a.wav") << ""
                                                 << "\"a^[]0;x^G.wav\"";
    QTest::newRow("host path, backslash") << QByteArray("/tmp/a\\b.wav") << "" << "it holds a backslash";
    QTest::newRow("host path, quote in a folder") << QByteArray("/tmp/a\"b/x.wav") << "" << "\"a\"b\"";
    QTest::newRow("not UTF-8") << QByteArray("c:\\caf\xe9.wav") << ""
                               << "\"caf<E9>.wav\" in c:\\caf<E9>.wav cannot stand in a DOS path: "
                                  "the name is not UTF-8 text";
    QTest::newRow("not UTF-8, host path") << QByteArray("/tmp/\xff\xfe.wav") << "" << "\"<FF><FE>.wav\" in /tmp/";
    QTest::newRow("overlong form is not UTF-8") << QByteArray("/tmp/\xc0\xaf.wav") << "" << "<C0><AF>";
    QTest::newRow("surrogate is not UTF-8") << QByteArray("/tmp/\xed\xa0\x80.wav") << "" << "\"<ED><A0><80>.wav\"";
    QTest::newRow("cut short: bad bytes only") << QByteArray("/tmp/\xc3\xa9\xc3") << ""
                                               << QString::fromUtf8("\xc3\xa9<C3>\"");
    // No file name is longer than the longest path the host takes; a longer
    // argument is quoted only by its start, also when it is no UTF-8 text.
    const QByteArray longest = '/' + QByteArray(4095, 'x');
    QTest::newRow("as long as a host path may be") << longest << QString::fromLatin1(longest) << "";
    QTest::newRow("a byte longer") << longest + 'x' << ""
                                   << "\"/" + QString(39, u'x') + "...\" is 4097 bytes long, longer than any file "
                                      "name or switch (at most 4096 bytes)";
    QTest::newRow("100 kB, not UTF-8") << "c:\\caf\xe9" + QByteArray(100000, 'x') << ""
                                       << "\"c:\\caf<E9>" + QString(33, u'x') + "...\" is 100007 bytes long";
}

// As a tool takes a file name: its arguments as text, then the name resolved.
void TestDosDrives::fileArguments()
{
    QFETCH(QByteArray, argument);
    QFETCH(QString, host);
    QFETCH(QString, message);
    const char *argv[] = {"tool", "/T", argument.constData()};
    const auto arguments = platform::programArguments(3, argv);
    const auto resolved = arguments ? platform::resolveFileArgument(arguments->at(1))
                                    : platform::Result<QString>::failure(arguments.error());
    if (host.isEmpty()) {
        QVERIFY2(!resolved, qPrintable(resolved ? resolved.value() : QString()));
        QVERIFY2(resolved.error().contains(message), qPrintable(resolved.error()));
        QVERIFY2(resolved.error().size() < 300, "a refusal that grows with its argument"); // two names of 40 characters and the words
        return;
    }
    QCOMPARE(arguments.value(), (QStringList{QStringLiteral("/T"), QString::fromUtf8(argument)}));
    QVERIFY2(resolved, qPrintable(resolved.error()));
    const QString expected = host.startsWith(u'/') ? host : QFileInfo(m_home->driveC()).canonicalFilePath() + u'/' + host;
    QCOMPARE(resolved.value(), expected);
}

void TestDosDrives::pathsUseTheTableGiven()
{
    // A table other than the home's: its drives count, for relative paths too.
    QTemporaryDir other;
    QTemporaryDir music;
    QVERIFY(QDir(music.path()).mkdir(QStringLiteral("Album")));
    const QString dosdevices = other.filePath(QStringLiteral("dosdevices"));
    QVERIFY(QDir().mkpath(dosdevices));
    QVERIFY(QFile::link(m_home->driveC(), dosdevices + QStringLiteral("/c:")));
    QVERIFY(QFile::link(music.path(), dosdevices + QStringLiteral("/m:")));
    const auto table = platform::DriveTable::read(dosdevices);
    QVERIFY(table);
    const QString album = QFileInfo(music.path()).canonicalFilePath() + QStringLiteral("/Album");
    QCOMPARE(platform::toHostPath(QStringLiteral("m:\\album"), table.value()).value(), album);
    QCOMPARE(platform::toHostPath(QStringLiteral("m:album"), table.value()).value(), album);
    QCOMPARE(platform::toDosPath(album, table.value()).value(), QStringLiteral("m:\\Album"));
    QVERIFY(!platform::toHostPath(QStringLiteral("m:album")));
}

void TestDosDrives::lookups()
{
    QVERIFY(platform::fileExists(QStringLiteral("c:\\windows\\temp\\tmpfil1.wav")));
    QVERIFY(platform::fileExists(QStringLiteral("C:\\WINDOWS\\TEMP\\TMPFIL1.WAV")));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\windows\\temp\\tmpfil2.wav")));
    // Folders and hidden files are not ordinary files.
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\windows\\temp\\folder.wav")));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\windows\\temp\\.hidden.wav")));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\windows\\temp\\*.wav")));
    QVERIFY(!platform::fileExists(QStringLiteral("c:\\no such folder\\x.wav")));
}

void TestDosDrives::wildcards_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("first");
    QTest::newRow("star") << "c:\\windows\\temp\\*.wav" << "tmpfil1.wav";
    QTest::newRow("question mark, any case") << "c:\\WINDOWS\\TEMP\\TMPFIL?.WAV" << "tmpfil1.wav";
    QTest::newRow("no match") << "c:\\windows\\temp\\*.mp3" << "";
    QTest::newRow("hidden names are not seen") << "c:\\windows\\temp\\.*" << "";
    QTest::newRow("nor a file writer's temporary name") << "c:\\windows\\temp\\*.AbC123" << "";
    QTest::newRow("star dot star: names without extension too") << "c:\\windows\\temp\\r*.*" << "readme";
    QTest::newRow("empty extension") << "c:\\windows\\temp\\README.*" << "readme";
    QTest::newRow("fixed disk holds no tracks") << "c:*.cda" << "";
    QTest::newRow("unknown drive") << "x:\\*.*" << "";
}

void TestDosDrives::wildcards()
{
    QFETCH(QString, pattern);
    QFETCH(QString, first);
    QCOMPARE(platform::findFirstFile(pattern).value_or(QString()), first);
}

void TestDosDrives::patternMatching_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("matches");
    QTest::newRow("star takes nothing") << "ab" << "a*b" << true;
    QTest::newRow("star goes back for a later match") << "aXbYbZc" << "a*b*c" << true;
    QTest::newRow("star goes back, still no match") << "aXbYbZ" << "a*b*c" << false;
    QTest::newRow("stars together") << "abc" << "a**c" << true;
    QTest::newRow("star alone") << "anything.at.all" << "*" << true;
    QTest::newRow("question mark needs a character") << "ab" << "ab?" << false;
    QTest::newRow("question mark is one character beyond 16 bits") << "a\U0001F3B5b" << "a?b" << true;
    QTest::newRow("a character beyond 16 bits in the pattern") << "\U0001F3B5 song.mp3" << "\U0001F3B5*.MP3" << true;
    QTest::newRow("question marks") << "track10.mp3" << "track??.mp3" << true;
    QTest::newRow("case beyond ASCII") << "\u00c9t\u00e9.WAV" << "\u00e9T\u00c9.wav" << true;
    QTest::newRow("expression characters are plain") << "a+b(1)[2]^$.txt" << "a+b(1)[2]^$.*" << true;
    QTest::newRow("a dot is only a dot") << "aXb" << "a.b" << false;
    QTest::newRow("longer name") << "readme.txt2" << "readme.txt" << false;
    QTest::newRow("longer pattern") << "readme" << "readme.txt" << false;
    QTest::newRow("empty pattern") << "readme" << "" << false;
}

void TestDosDrives::patternMatching()
{
    QFETCH(QString, name);
    QFETCH(QString, pattern);
    QFETCH(bool, matches);
    QCOMPARE(platform::matchesDosPattern(name, pattern), matches);
}

void TestDosDrives::deleteFile()
{
    const QString name = QStringLiteral("c:\\WINDOWS\\temp\\TMPFIL1.wav");
    QVERIFY(platform::deleteFile(name));
    QVERIFY(!QFileInfo::exists(m_home->driveC() + QStringLiteral("/windows/temp/tmpfil1.wav")));
    const auto again = platform::deleteFile(name);
    QVERIFY(!again);
    QVERIFY2(again.error().contains(name), qPrintable(again.error()));
}

void TestDosDrives::currentDriveAndFolder()
{
    QTemporaryDir other;
    QDir(other.path()).mkdir(QStringLiteral("Sub"));
    m_home->setDrive(u'e', other.path());

    QVERIFY(platform::setCurrentFolder(QStringLiteral("c:\\windows\\TEMP")));
    QCOMPARE(platform::currentDosFolder().value(), QStringLiteral("c:\\windows\\temp"));

    // A folder on another drive becomes that drive's current folder only.
    QVERIFY(platform::setCurrentFolder(QStringLiteral("e:\\sub")));
    QCOMPARE(platform::currentDosFolder().value(), QStringLiteral("c:\\windows\\temp"));
    QVERIFY(platform::setCurrentDrive(u'E'));
    QCOMPARE(platform::currentDosFolder().value(), QStringLiteral("e:\\Sub"));
    QCOMPARE(QDir::currentPath(), QFileInfo(other.path() + QStringLiteral("/Sub")).canonicalFilePath());

    // Back to c:, which kept its own current folder.
    QVERIFY(platform::setCurrentDrive(u'c'));
    QCOMPARE(platform::currentDosFolder().value(), QStringLiteral("c:\\windows\\temp"));

    const auto missing = platform::setCurrentFolder(QStringLiteral("c:\\nowhere"));
    QVERIFY(!missing);
    QVERIFY2(missing.error().contains(QStringLiteral("c:\\nowhere")), qPrintable(missing.error()));
    QVERIFY(!platform::setCurrentDrive(u'x'));
    QCOMPARE(platform::currentDosFolder().value(), QStringLiteral("c:\\windows\\temp"));
}

// A working directory whose name is not UTF-8 text is refused by name
// wherever the current folder counts, never taken by its lossy decoding
// (which names another folder) nor replaced by the drive's root.
void TestDosDrives::currentFolderNotUtf8()
{
    const QString driveC = QFileInfo(m_home->driveC()).canonicalFilePath();
    const QByteArray folder = latin1folder::make(driveC);
    if (folder.isEmpty())
        QSKIP("The file system takes no name that is not UTF-8 text.");
    const auto removeFolder = qScopeGuard([&] { latin1folder::remove(folder); });
    QVERIFY(QDir(driveC).mkdir(QFile::decodeName(folder))); // the folder the lossy name stands for
    QVERIFY(::chdir(folder.constData()) == 0);
    const auto back = qScopeGuard([&] { QVERIFY(QDir::setCurrent(driveC)); });

    const QString fault = QStringLiteral("The current folder %1/lat<E9> cannot be used: its name is not UTF-8 text.")
                              .arg(driveC);
    QCOMPARE(platform::currentHostFolder().error(), fault);
    QCOMPARE(platform::currentDosFolder().error(), fault);
    QCOMPARE(platform::currentDosFolderOn(u'c', platform::DriveTable::load().value()).error(), fault);
    for (const QString &relative : {QStringLiteral("x.wav"), QStringLiteral("c:x.wav"), QStringLiteral("\\x.wav")}) {
        const auto host = platform::toHostPath(relative);
        QVERIFY2(!host, qPrintable(relative + " gave " + (host ? host.value() : QString())));
        QCOMPARE(host.error(), fault);
    }
    QCOMPARE(platform::toHostPath(QStringLiteral("c:\\windows\\temp")).value(), driveC + QStringLiteral("/windows/temp"));
}

QTEST_GUILESS_MAIN(TestDosDrives)
#include "tst_dosdrives.moc"

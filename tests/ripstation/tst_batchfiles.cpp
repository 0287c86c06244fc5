// The batch files of a job: which lines the rip and encode stages write,
// the bytes of a batch file, and how it is written into the temporary
// folder: afresh, for the user alone, never through what lies in its place.
#include "ripstation/batchfiles.h"
#include "settings/config.h"
#include "tests/support/sampleconfig.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTest>

#include <cerrno>
#include <cstring>

#include <sys/stat.h>

namespace {

// The sample configuration with the MP3 files into d:\mp3 and the Windows 95
// ATAPI driver.
ConfigRecord jobSettings()
{
    ConfigRecord config = sampleConfig();
    config.mp3Folder = settings::Text(QStringLiteral("d:\\mp3"));
    config.cdDriver = qint16(CdDriver::Win95Atapi);
    return config;
}

const QString kTemp = QStringLiteral("c:\\windows\\temp");

QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int modeOf(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode) ? int(st.st_mode & 07777)
                                                                                           : -1;
}

// The umask for the life of the object.
class Umask
{
public:
    explicit Umask(mode_t mask) : m_previous(::umask(mask)) {}
    ~Umask() { ::umask(m_previous); }
    Umask(const Umask &) = delete;
    Umask &operator=(const Umask &) = delete;

private:
    mode_t m_previous;
};

} // namespace

class TestBatchFiles : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void ripBatch_data();
    void ripBatch();
    void encodeBatch_data();
    void encodeBatch();
    void content_data();
    void content();
    void writesAfresh_data();
    void writesAfresh();
    void writeFailures_data();
    void writeFailures();

private:
    std::unique_ptr<TestHome> m_home;
};

void TestBatchFiles::init()
{
    m_home = std::make_unique<TestHome>();
    QVERIFY(m_home->isValid());
}

void TestBatchFiles::cleanup()
{
    m_home.reset();
}

void TestBatchFiles::ripBatch_data()
{
    QTest::addColumn<QList<int>>("tracks");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("lastShown");

    QTest::newRow("tracks 2, 7 and 30") << QList<int>{2, 7, 30}
        << QStringList{"c:\\cdda\\cdda /T 2 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /95ATAPI",
                       "c:\\cdda\\cdda /T 7 /W /O /F c:\\windows\\temp\\tmpfil2.wav /NJC /95ATAPI",
                       "c:\\cdda\\cdda /T 30 /W /O /F c:\\windows\\temp\\tmpfil3.wav /NJC /95ATAPI"}
        << "cdda /T 30 /W /O /F c:\\windows\\temp\\tmpfil3.wav /NJC /95ATAPI";
    QTest::newRow("one track") << QList<int>{12}
        << QStringList{"c:\\cdda\\cdda /T 12 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /95ATAPI"}
        << "cdda /T 12 /W /O /F c:\\windows\\temp\\tmpfil1.wav /NJC /95ATAPI";
    QTest::newRow("no tracks") << QList<int>{} << QStringList{} << "";
}

void TestBatchFiles::ripBatch()
{
    QFETCH(QList<int>, tracks);
    QFETCH(QStringList, lines);
    QFETCH(QString, lastShown);
    const BatchPlan plan = ::ripBatch(jobSettings(), kTemp, tracks);
    QCOMPARE(plan.lines, lines);
    QCOMPARE(plan.lastShownLine, lastShown);
}

void TestBatchFiles::encodeBatch_data()
{
    QTest::addColumn<QList<int>>("tracks");
    QTest::addColumn<QStringList>("existing"); // tmpfil<k>.wav in the temporary folder
    QTest::addColumn<QStringList>("lines");

    const QString first = QStringLiteral("l3enc c:\\windows\\temp\\tmpfil1.wav d:\\mp3\\track2.mp3 -br 128000 -crc");
    const QString second = QStringLiteral("l3enc c:\\windows\\temp\\tmpfil2.wav d:\\mp3\\track4.mp3 -br 128000 -crc");
    const QString third = QStringLiteral("l3enc c:\\windows\\temp\\tmpfil3.wav d:\\mp3\\track6.mp3 -br 128000 -crc");
    QTest::newRow("all ripped") << QList<int>{2, 4, 6} << QStringList{"tmpfil1.wav", "tmpfil2.wav", "tmpfil3.wav"}
                                << QStringList{first, second, third};
    // The files after a missing one keep their tracks.
    QTest::newRow("tmpfil2.wav missing") << QList<int>{2, 4, 6} << QStringList{"tmpfil1.wav", "tmpfil3.wav"}
                                         << QStringList{first, third};
    QTest::newRow("only the last") << QList<int>{2, 4, 6} << QStringList{"tmpfil3.wav"} << QStringList{third};
    QTest::newRow("none ripped") << QList<int>{2, 4, 6} << QStringList{} << QStringList{};
    // A file left by an earlier job past the selection is not encoded.
    QTest::newRow("a file of no selected track") << QList<int>{2} << QStringList{"tmpfil1.wav", "tmpfil2.wav"}
                                                 << QStringList{first};
    QTest::newRow("no tracks") << QList<int>{} << QStringList{"tmpfil1.wav"} << QStringList{};
}

void TestBatchFiles::encodeBatch()
{
    QFETCH(QList<int>, tracks);
    QFETCH(QStringList, existing);
    QFETCH(QStringList, lines);
    QSet<QString> files;
    for (const QString &name : std::as_const(existing))
        files.insert(kTemp + u'\\' + name);
    const BatchPlan plan
        = ::encodeBatch(jobSettings(), kTemp, tracks, [&files](const QString &dosName) { return files.contains(dosName); });
    QCOMPARE(plan.lines, lines);
    // The main window shows the last line written, and keeps what it shows when there is none.
    QCOMPARE(plan.lastShownLine, lines.isEmpty() ? QString() : lines.last());
}

void TestBatchFiles::content_data()
{
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("no lines") << QStringList{} << QByteArray();
    QTest::newRow("one line") << QStringList{"l3enc a b"} << QByteArray("l3enc a b\r\n");
    QTest::newRow("two lines") << QStringList{"cdda /T 1", "cdda /T 2"} << QByteArray("cdda /T 1\r\ncdda /T 2\r\n");
    QTest::newRow("non-ASCII folder in UTF-8") << QStringList{QStringLiteral("l3enc c:\\caf\u00e9\\tmpfil1.wav x")}
                                               << QByteArray("l3enc c:\\caf\xc3\xa9\\tmpfil1.wav x\r\n");
}

void TestBatchFiles::content()
{
    QFETCH(QStringList, lines);
    QFETCH(QByteArray, bytes);
    QCOMPARE(batchFileContent(lines), bytes);
}

void TestBatchFiles::writesAfresh_data()
{
    // What lies at c:\windows\temp\cddaset.bat before the write.
    QTest::addColumn<QString>("before"); // "", "file", "link", "dangling link"; "FILE": as CDDASET.BAT
    QTest::addColumn<QString>("dosName");
    QTest::addColumn<QString>("written"); // the name in the folder afterwards, whose host path is returned
    const QString lower = QStringLiteral("cddaset.bat");
    QTest::newRow("new file") << "" << "c:\\windows\\temp\\cddaset.bat" << lower;
    QTest::newRow("old batch file replaced") << "file" << "c:\\windows\\temp\\cddaset.bat" << lower;
    QTest::newRow("old batch file found whatever its case") << "file" << "C:\\WINDOWS\\TEMP\\CDDASET.BAT" << lower;
    QTest::newRow("a name in another case is the one written")
        << "FILE" << "c:\\windows\\temp\\cddaset.bat" << "CDDASET.BAT";
    QTest::newRow("link replaced, its file kept") << "link" << "c:\\windows\\temp\\cddaset.bat" << lower;
    QTest::newRow("dangling link replaced") << "dangling link" << "c:\\windows\\temp\\cddaset.bat" << lower;
}

void TestBatchFiles::writesAfresh()
{
    QFETCH(QString, before);
    QFETCH(QString, dosName);
    QFETCH(QString, written);
    const QString folder = m_home->driveC() + QStringLiteral("/windows/temp");
    const QString path = folder + u'/' + written;
    const QString elsewhere = m_home->writeFile(QStringLiteral("elsewhere/run.bat"), "keep me\r\n");
    if (before.compare(QStringLiteral("file"), Qt::CaseInsensitive) == 0) {
        QVERIFY(writeFile(path, "old line\r\n"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup
                                                | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther));
    } else if (before == QStringLiteral("link")) {
        QVERIFY(QFile::link(elsewhere, path));
    } else if (before == QStringLiteral("dangling link")) {
        QVERIFY(QFile::link(m_home->driveC() + QStringLiteral("/elsewhere/gone.bat"), path));
    }

    const Umask permissive(0); // a new file would be 0666
    const platform::Result<QString> host = writeBatchFile(dosName, {"cdda /T 1", "cdda /T 2"});
    QVERIFY2(host, qPrintable(host.error()));
    // The job runs the file by this path: a twin whose name differs in case
    // only, made afterwards, is not it.
    QCOMPARE(host.value(), path);
    QCOMPARE(entries(folder), QStringList{written});
    QCOMPARE(modeOf(path), 0600); // an ordinary file, no longer a link
    QCOMPARE(readFile(path), QByteArray("cdda /T 1\r\ncdda /T 2\r\n"));
    QCOMPARE(readFile(elsewhere), QByteArray("keep me\r\n"));
    QCOMPARE(entries(m_home->driveC() + QStringLiteral("/elsewhere")), QStringList{QStringLiteral("run.bat")});
}

void TestBatchFiles::writeFailures_data()
{
    QTest::addColumn<QString>("fault"); // "folder in its place", "missing folder", "read-only folder", "no drive"
    QTest::addColumn<QString>("dosName");
    QTest::addColumn<QString>("reason"); // what follows "cannot be written"; %dosdevices stands for the drive table
    const auto failed = [](int error) { return QStringLiteral(": %1.").arg(QString::fromLocal8Bit(std::strerror(error))); };
    QTest::newRow("a folder in its place") << "folder in its place" << "c:\\windows\\temp\\cddaset.bat" << failed(EISDIR);
    QTest::newRow("temporary folder missing") << "missing folder" << "c:\\nowhere\\cddaset.bat" << failed(ENOENT);
    QTest::newRow("temporary folder read-only") << "read-only folder" << "c:\\windows\\temp\\cddaset.bat" << failed(EACCES);
    QTest::newRow("temporary folder on no drive") << "no drive" << "q:\\temp\\cddaset.bat"
                                                  << ". There is no drive q: (no link q: in %dosdevices).";
}

void TestBatchFiles::writeFailures()
{
    QFETCH(QString, fault);
    QFETCH(QString, dosName);
    QFETCH(QString, reason);
    const QString folder = m_home->driveC() + QStringLiteral("/windows/temp");
    if (fault == QStringLiteral("folder in its place"))
        QVERIFY(QDir(folder).mkdir(QStringLiteral("cddaset.bat")));
    const QStringList before = entries(folder);
    const QStringList driveBefore = entries(m_home->driveC());

    platform::Result<QString> written = QString();
    const auto write = [&] { written = writeBatchFile(dosName, {"cdda /T 1"}); };
    if (fault == QStringLiteral("read-only folder")) {
        const writefaults::UnwritableFolder locked(folder);
        QVERIFY(locked.isValid());
        QString why;
        if (!writefaults::runHeldByModes(write, &why))
            QSKIP(qPrintable(why));
    } else {
        write();
    }

    QVERIFY(!written);
    QCOMPARE(written.error(), QStringLiteral("The batch file %1 cannot be written").arg(dosName)
                                  + QString(reason).replace(QStringLiteral("%dosdevices"), m_home->dosdevices()));
    QCOMPARE(entries(folder), before);
    QCOMPARE(entries(m_home->driveC()), driveBefore);
}

QTEST_GUILESS_MAIN(TestBatchFiles)
#include "tst_batchfiles.moc"

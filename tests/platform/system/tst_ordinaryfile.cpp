// Opening a file that must be an ordinary file: what is refused, in which
// words, and that a named pipe is refused without waiting for a writer.
#include "platform/system/ordinaryfile.h"
#include "tests/support/piperelease.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using platform::OrdinaryFile;

Q_DECLARE_METATYPE(OrdinaryFile::Fault)

namespace {

// Writes a file of that name into the folder: its path, or an empty string
// when it could not be written whole.
QString writeFileIn(const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() || !file.flush())
        return {};
    return path;
}

} // namespace

class TestOrdinaryFile : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opens_data();
    void opens();
    void unreadableFile();
    void descriptorChangesHands();
};

void TestOrdinaryFile::opens_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<OrdinaryFile::Fault>("fault");
    QTest::addColumn<QString>("reason"); // %1: the test's folder

    using Fault = OrdinaryFile::Fault;
    QTest::newRow("ordinary file") << "file" << Fault::None << QString();
    QTest::newRow("link to a file") << "link" << Fault::None << QString();
    QTest::newRow("folder") << "folder" << Fault::NotOrdinary << "it is a folder, not an ordinary file";
    QTest::newRow("named pipe") << "fifo" << Fault::NotOrdinary << "it is a named pipe, not an ordinary file";
    QTest::newRow("link to a named pipe") << "fifo link" << Fault::NotOrdinary
                                          << "it is a named pipe, not an ordinary file";
    QTest::newRow("device") << "device" << Fault::NotOrdinary << "it is a device, not an ordinary file";
    QTest::newRow("dangling link") << "dangling" << Fault::DanglingLink
                                   << "it is a link to %1/gone.txt, which does not exist";
    QTest::newRow("dangling link, control in its target") << "dangling escape" << Fault::DanglingLink
                                                          << "it is a link to %1/gone^[[2J.txt, which does not exist";
    QTest::newRow("missing") << "missing" << Fault::Missing << "No such file or directory";
    QTest::newRow("missing folder") << "missing folder" << Fault::Missing << "No such file or directory";
    QTest::newRow("file taken for a folder") << "under a file" << Fault::CannotOpen << "Not a directory";
}

void TestOrdinaryFile::opens()
{
    QFETCH(QString, kind);
    QFETCH(OrdinaryFile::Fault, fault);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString content = writeFileIn(dir, QStringLiteral("content.txt"), "content");
    QVERIFY(!content.isEmpty());
    const QString pipe = dir.filePath(QStringLiteral("pipe"));
    QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);

    QString path = dir.filePath(QStringLiteral("x.txt"));
    if (kind == "file")
        path = content;
    else if (kind == "link")
        QVERIFY(QFile::link(content, path));
    else if (kind == "folder")
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("x.txt")));
    else if (kind == "fifo")
        path = pipe;
    else if (kind == "fifo link")
        QVERIFY(QFile::link(pipe, path));
    else if (kind == "device")
        path = QStringLiteral("/dev/null");
    else if (kind == "dangling")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.txt")), path));
    else if (kind == "dangling escape")
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone\x1b[2J.txt")), path));
    else if (kind == "missing folder")
        path = dir.filePath(QStringLiteral("gone/x.txt"));
    else if (kind == "under a file")
        path = content + QStringLiteral("/x.txt");

    std::optional<OrdinaryFile> file;
    {
        PipeRelease release(pipe);
        file = platform::openOrdinaryFile(path);
        QVERIFY2(!release.waited(), "the open waited on a writer");
    }
    QCOMPARE(file->fault(), fault);
    QCOMPARE(file->reason(), reason.arg(dir.path()));
    QCOMPARE(file->isOpen(), fault == OrdinaryFile::Fault::None);
    if (!file->isOpen())
        return;
    // Not inherited by the programs this one starts.
    QVERIFY(::fcntl(file->descriptor(), F_GETFD) & FD_CLOEXEC);
    QCOMPARE(file->status().st_size, 7);
    QFile read;
    QVERIFY(file->handTo(read));
    QCOMPARE(read.readAll(), QByteArray("content"));
}

void TestOrdinaryFile::unreadableFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFileIn(dir, QStringLiteral("locked.txt"), "secret");
    QVERIFY(!path.isEmpty());
    QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));

    std::optional<OrdinaryFile> file;
    QString why;
    if (!writefaults::runHeldByModes([&] { file = platform::openOrdinaryFile(path); }, &why))
        QSKIP(qPrintable(why));
    QCOMPARE(file->fault(), OrdinaryFile::Fault::CannotOpen);
    QCOMPARE(file->reason(), QStringLiteral("Permission denied"));
    QVERIFY(!file->isOpen());
}

void TestOrdinaryFile::descriptorChangesHands()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = writeFileIn(dir, QStringLiteral("x.txt"), "x");
    QVERIFY(!path.isEmpty());

    // Moved, the descriptor stays open and has one owner.
    OrdinaryFile opened = platform::openOrdinaryFile(path);
    QVERIFY(opened);
    const int fd = opened.descriptor();
    OrdinaryFile moved = std::move(opened);
    QVERIFY(!opened.isOpen());
    QCOMPARE(moved.descriptor(), fd);
    QVERIFY(::fcntl(fd, F_GETFD) >= 0);

    // Released, it is the caller's: the object no longer closes it.
    const int released = moved.releaseDescriptor();
    QCOMPARE(released, fd);
    moved = platform::openOrdinaryFile(path);
    QVERIFY(::fcntl(released, F_GETFD) >= 0);
    ::close(released);

    // Gone with the object that held it.
    const int held = moved.descriptor();
    moved = OrdinaryFile();
    QCOMPARE(::fcntl(held, F_GETFD), -1);
}

QTEST_GUILESS_MAIN(TestOrdinaryFile)
#include "tst_ordinaryfile.moc"

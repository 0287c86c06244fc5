// The settings line format, the reader's encodings, bounds and refusals,
// and the atomic rewrite of a settings file.
#include "settings/settingsfiles.h"
#include "settings/settingsline.h"
#include "tests/support/writefaults.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <csignal>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestSettingsLine : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void lines();
    void numbers_data();
    void numbers();
    void texts_data();
    void texts();
    void numberLinesAtTheBounds_data();
    void numberLinesAtTheBounds();
    void readerFaults_data();
    void readerFaults();
    void lineLengths_data();
    void lineLengths();
    void readerStopsWhereAsked();
    void textLinesWrittenBack_data();
    void textLinesWrittenBack();
    void onlyOrdinaryFilesAreRead_data();
    void onlyOrdinaryFilesAreRead();
    void atomicRewrite();
    void fileNamesShownVisibly();
    void rewriteThatCannotHappenKeepsTheOldFile_data();
    void rewriteThatCannotHappenKeepsTheOldFile();
    void filesWrittenTogether();
    void filesWrittenTogetherFailAsOne_data();
    void filesWrittenTogetherFailAsOne();

private:
    std::unique_ptr<QTemporaryDir> m_dir; // a fresh one for each test
};

void TestSettingsLine::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSettingsLine::cleanup()
{
    m_dir.reset();
}

void TestSettingsLine::lines()
{
    QCOMPARE(settings::textLine(QStringLiteral("c:\\windows\\temp")), QByteArray("\"c:\\windows\\temp\"\r\n"));
    QCOMPARE(settings::textLine(QString()), QByteArray("\"\"\r\n"));
    QCOMPARE(settings::textLine(QStringLiteral("caf\u00e9")), QByteArray("\"caf\xc3\xa9\"\r\n")); // new text: UTF-8
    QCOMPARE(settings::integerLine(-12), QByteArray("-12\r\n"));
    QCOMPARE(settings::numberLine({2.5, false}), QByteArray("2.5\r\n"));
    QCOMPARE(settings::numberLine(settings::Number::integer(3)), QByteArray("3\r\n"));
}

void TestSettingsLine::numbers_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("whole");
    QTest::addColumn<QString>("written"); // shortest form
    QTest::newRow("whole") << "3" << true << true << "3";
    QTest::newRow("negative") << "-7" << true << true << "-7";
    QTest::newRow("fraction") << "2.5" << true << false << "2.5";
    QTest::newRow("trailing zeros dropped") << "2.50" << true << false << "2.5";
    QTest::newRow("leading point") << ".25" << true << false << "0.25";
    QTest::newRow("real without fraction") << "4.0" << true << false << "4";
    QTest::newRow("exponent") << "1e3" << true << false << "1000";
    QTest::newRow("blanks around") << " 12 " << true << true << "12";
    QTest::newRow("letters") << "abc" << false << false << "";
    QTest::newRow("empty") << "" << false << false << "";
    QTest::newRow("quoted") << "\"3\"" << false << false << "";
    QTest::newRow("trailing text") << "3x" << false << false << "";
    QTest::newRow("digits of another script") << "\u0663" << false << false << "";
    QTest::newRow("whole, past the digits of a double") << "123456789012345678" << true << true << "123456789012345678";
    QTest::newRow("whole, past 64 bits") << "99999999999999999999" << true << true << "99999999999999999999";
    QTest::newRow("plus sign and leading zeros") << "+007" << true << true << "7";
    QTest::newRow("minus zero") << "-00" << true << true << "0";
    QTest::newRow("trailing point") << "5." << true << false << "5";
    QTest::newRow("signed exponent") << "1.5E-2" << true << false << "0.015";
    QTest::newRow("signed leading point") << "+.5e+1" << true << false << "5";
    for (const char *malformed : {".", "+", "-", "+-1", "1..2", "1.2.3", "1e", "1e+", "e5", ".e5", "1e5.5", "1 2"})
        QTest::addRow("malformed %s", malformed) << QString::fromLatin1(malformed) << false << false << "";
}

void TestSettingsLine::numbers()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);
    QFETCH(bool, whole);
    QFETCH(QString, written);
    const auto number = settings::parseNumber(text);
    QCOMPARE(number.has_value(), valid);
    if (!valid)
        return;
    QCOMPARE(number->whole, whole);
    QCOMPARE(settings::formatNumber(*number), written);
}

void TestSettingsLine::texts_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("latin1");
    QTest::newRow("ASCII") << QByteArray("c:\\cdda") << "c:\\cdda" << false;
    QTest::newRow("UTF-8") << QByteArray("caf\xc3\xa9 \xe2\x82\xac") << "caf\u00e9 \u20ac" << false;
    QTest::newRow("Latin-1") << QByteArray("d:\\caf\xe9") << "d:\\caf\u00e9" << true;
    QTest::newRow("cut-off UTF-8 sequence") << QByteArray("a\xc3") << "a\u00c3" << true;
    QTest::newRow("overlong slash") << QByteArray("\xc0\xaf") << "\u00c0\u00af" << true;
    QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << "\u00ed\u00a0\u0080" << true;
    QTest::newRow("byte order mark") << QByteArray("\xef\xbb\xbfx") << QString(QChar(0xfeff)) + "x" << false;
    QTest::newRow("every high byte") << [] {
        QByteArray all;
        for (int b = 0x80; b <= 0xff; ++b)
            all += char(b);
        return all;
    }() << QString() << true;
}

void TestSettingsLine::texts()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, latin1);
    const settings::Text decoded = settings::Text::decode(bytes);
    if (!text.isEmpty())
        QCOMPARE(decoded.toString(), text);
    QCOMPARE(decoded.encoding() == settings::Text::Encoding::Latin1, latin1);
    // Written back unchanged, the value gives the bytes it was read from.
    QCOMPARE(decoded.encoded(), bytes);
    QCOMPARE(settings::textLine(decoded), '"' + bytes + "\"\r\n");
}

// A number line holds a 16-bit integer: each end of its range reads back;
// one past it is refused (readerFaults).
void TestSettingsLine::numberLinesAtTheBounds_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("value");
    QTest::newRow("highest") << QByteArray("32767") << 32767;
    QTest::newRow("lowest") << QByteArray("-32768") << -32768;
}

void TestSettingsLine::numberLinesAtTheBounds()
{
    QFETCH(QByteArray, line);
    QFETCH(int, value);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    writeFile(path, line + "\r\n");
    settings::Reader reader(path);
    QVERIFY(reader.open());
    const auto number = reader.readInt16();
    QVERIFY2(number, qPrintable(number.error()));
    QCOMPARE(int(number.value()), value);
}

void TestSettingsLine::readerFaults_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // in the message, besides the file name
    QTest::newRow("short") << QByteArray("\"a\"\r\n") << "ends after line 1; line 2 is missing";
    QTest::newRow("not a number") << QByteArray("\"a\"\r\nabc\r\n") << "Line 2 of the settings file";
    QTest::newRow("out of range") << QByteArray("\"a\"\r\n32768\r\n") << "32768, which is outside the range";
    QTest::newRow("not whole") << QByteArray("\"a\"\r\n1.5\r\n") << "1.5, which is not a whole number";
    QTest::newRow("long, not a number, quoted short")
        << "\"a\"\r\n" + QByteArray(4000, 'x') + "\r\n" << "\"" + QString(40, u'x') + "...\", which is not a number";
    QTest::newRow("past the range in many digits")
        << "\"a\"\r\n1" + QByteArray(300, '0') + "\r\n" << "holds 1" + QString(39, u'0') + "..., which is outside the range";
    QTest::newRow("controls shown") << QByteArray("\"a\"\r\n1\x1b[2J\r\n") << "\"1^[[2J\"";
}

void TestSettingsLine::readerFaults()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    settings::Reader reader(path);
    QVERIFY(reader.open());
    QCOMPARE(reader.readText()->toString(), QStringLiteral("a"));
    const auto value = reader.readInt16();
    QVERIFY(!value);
    QVERIFY2(value.error().contains(expected), qPrintable(value.error()));
    QVERIFY2(value.error().contains(path), qPrintable(value.error()));
    QVERIFY2(value.error().size() < path.size() + 150, qPrintable(value.error()));
}

void TestSettingsLine::lineLengths_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("read");
    const QByteArray longest(settings::kMaxLineBytes, 'x');
    QTest::newRow("longest") << "\"a\"\r\n" + longest + "\r\n" << true;
    QTest::newRow("longest, LF") << "\"a\"\r\n" + longest + "\n" << true;
    QTest::newRow("longest, last without line end") << "\"a\"\r\n" + longest << true;
    QTest::newRow("one byte more") << "\"a\"\r\n" + longest + "x\r\n" << false;
    QTest::newRow("one byte more, last without line end") << "\"a\"\r\n" + longest + "x" << false;
    QTest::newRow("5 MB") << "\"a\"\r\n" + QByteArray(5 << 20, '9') + "\r\n" << false;
}

void TestSettingsLine::lineLengths()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, read);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    writeFile(path, content);
    settings::Reader reader(path);
    QVERIFY(reader.open());
    QVERIFY(reader.readText());
    const auto line = reader.readText();
    QCOMPARE(bool(line), read);
    if (read) {
        QCOMPARE(line->toString().size(), settings::kMaxLineBytes);
    } else {
        QVERIFY2(line.error().startsWith(QStringLiteral("Line 2 of the settings file ") + path), qPrintable(line.error()));
        QVERIFY2(line.error().contains(QStringLiteral("longer than 4096 bytes")), qPrintable(line.error()));
    }
}

void TestSettingsLine::readerStopsWhereAsked()
{
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    // Later lines are never looked at; LF alone and unquoted text are taken too.
    writeFile(path, "\"with \"\"quote\r\n-32768\nplain text\r\ngarbage\r\n");
    settings::Reader reader(path);
    QVERIFY(reader.open());
    QCOMPARE(reader.readText()->toString(), QStringLiteral("with "));
    QCOMPARE(reader.readInt16().value(), qint16(-32768));
    QCOMPARE(reader.readText()->toString(), QStringLiteral("plain text"));

    settings::Reader absent(m_dir->filePath(QStringLiteral("none.cfg")));
    const auto opened = absent.open();
    QVERIFY(!opened);
    QVERIFY2(opened.error().contains(QStringLiteral("none.cfg")), qPrintable(opened.error()));
    QVERIFY(absent.isAbsent());
}

// A text line that reads gives a value that, written back, reads as the
// same value: the main program rewrites ripstatn.cfg with only the bitrate
// changed. A double quote inside a text written without quotes cannot be
// written back, so that line is refused with its number; so is a control
// character, which no setting holds (a NUL would cut a folder's name short
// where it is handed on, so the folder checked would not be the one used).
void TestSettingsLine::textLinesWrittenBack_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("text"); // null: refused
    QTest::addColumn<QString>("refusal"); // what the refused text holds, in the message
    const QString quote = QStringLiteral("a double quote in it but not at its start");
    QTest::newRow("quoted") << QByteArray("\"c:\\mp3\"") << "c:\\mp3" << QString();
    QTest::newRow("quoted, text after the closing quote") << QByteArray("\"c:\\mp3\"x\"y") << "c:\\mp3" << QString();
    QTest::newRow("quoted, never closed") << QByteArray("\"c:\\mp3") << "c:\\mp3" << QString();
    QTest::newRow("quoted, blanks before") << QByteArray(" \t \"c:\\my mp3\" ") << "c:\\my mp3" << QString();
    QTest::newRow("unquoted") << QByteArray(" c:\\mp3 ") << "c:\\mp3" << QString();
    QTest::newRow("unquoted, a quote inside") << QByteArray("\xc3\"c:\\mp\xcc\xdd") << QString() << quote;
    QTest::newRow("unquoted, a quote at the end") << QByteArray("c:\\mp3\"") << QString() << quote;
    const auto control = [](const char *code) { return QStringLiteral("a control character in it (U+%1)").arg(code); };
    QTest::newRow("NUL in a folder") << QByteArray("\"c:\\x\0\\..\\windows\\temp\"", 23) << QString() << control("0000");
    QTest::newRow("escape, unquoted") << QByteArray("c:\\a\x1b[2Jb") << QString() << control("001B");
    QTest::newRow("tab") << QByteArray("\"c:\\a\tb\"") << QString() << control("0009");
    QTest::newRow("DEL") << QByteArray("\"c:\\a\x7f\"") << QString() << control("007F");
    QTest::newRow("C1 control in UTF-8") << QByteArray("\"c:\\a\xc2\x85\"") << QString() << control("0085");
}

void TestSettingsLine::textLinesWrittenBack()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    writeFile(path, "\"a\"\r\n" + line + "\r\n");
    settings::Reader reader(path);
    QVERIFY(reader.open());
    QVERIFY(reader.readText());
    const auto read = reader.readText();
    if (text.isNull()) {
        QVERIFY(!read);
        QCOMPARE(read.error(),
                 "Line 2 of the settings file " + path + " holds a text with " + refusal + ", which no setting holds.");
        return;
    }
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read->toString(), text);
    writeFile(path, settings::textLine(read.value()));
    settings::Reader again(path);
    QVERIFY(again.open());
    QCOMPARE(again.readText().value(), read.value());
}

void TestSettingsLine::onlyOrdinaryFilesAreRead_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("expected"); // in the message; empty: read
    QTest::addColumn<bool>("absent");
    QTest::newRow("absent") << "absent" << "x.cfg cannot be read: No such file or directory." << true;
    QTest::newRow("folder") << "folder" << "x.cfg cannot be read: it is a folder, not an ordinary file." << false;
    QTest::newRow("named pipe") << "fifo" << "x.cfg cannot be read: it is a named pipe, not an ordinary file." << false;
    QTest::newRow("device") << "device" << "x.cfg cannot be read: it is a device, not an ordinary file." << false;
    QTest::newRow("dangling link") << "dangling" << "x.cfg cannot be read: it is a link to " << false;
    QTest::newRow("link to a file") << "link" << QString() << false;
}

void TestSettingsLine::fileNamesShownVisibly()
{
    // A settings file's name reaches a message box as it is shown.
    settings::Reader reader(m_dir->filePath(QStringLiteral("x\x1b[2J.cfg")));
    QCOMPARE(reader.open().error(),
             QStringLiteral("The settings file %1/x^[[2J.cfg cannot be read: No such file or directory.").arg(m_dir->path()));
    const platform::Status written =
        settings::writeFileAtomically(m_dir->filePath(QStringLiteral("no\u202e/x.cfg")), QByteArray("1\r\n"));
    QVERIFY2(written.error().startsWith(QStringLiteral("The settings file %1/no<U+202E>/x.cfg cannot be written: ")
                                            .arg(m_dir->path())),
             qPrintable(written.error()));

    // The target of a dangling link, and a start-up folder learnt from the
    // working directory, are shown the same way.
    const QString dangling = m_dir->filePath(QStringLiteral("dangling.cfg"));
    QVERIFY(QFile::link(QStringLiteral("/tmp/\x1b[2J\a"), dangling));
    QCOMPARE(settings::Reader(dangling).open().error(),
             QStringLiteral("The settings file %1/dangling.cfg cannot be read: it is a link to /tmp/^[[2J^G, which does "
                            "not exist.").arg(m_dir->path()));
    const QString startup = QFileInfo(m_dir->path()).canonicalFilePath() + QStringLiteral("/s\x1b[2J");
    QVERIFY(QDir().mkpath(startup + u'/' + settings::kConfigFileName));
    const QString before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(startup));
    const auto restore = qScopeGuard([&] {
        QDir::setCurrent(before);
        settings::forgetStartupFolder();
    });
    settings::forgetStartupFolder();
    QCOMPARE(settings::Reader(settings::settingsFilePath(settings::kConfigFileName)).open().error(),
             QStringLiteral("The settings file %1/s^[[2J/ripstatn.cfg cannot be read: it is a folder, not an ordinary "
                            "file.").arg(QFileInfo(m_dir->path()).canonicalFilePath()));
}

void TestSettingsLine::onlyOrdinaryFilesAreRead()
{
    QFETCH(QString, kind);
    QFETCH(QString, expected);
    QFETCH(bool, absent);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    const QString elsewhere = m_dir->filePath(QStringLiteral("kept.cfg"));
    if (kind == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("x.cfg")));
    else if (kind == "fifo")
        QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
    else if (kind == "device")
        QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
    else if (kind == "dangling")
        QVERIFY(QFile::link(elsewhere, path));
    else if (kind == "link") {
        writeFile(elsewhere, "\"kept\"\r\n");
        QVERIFY(QFile::link(elsewhere, path));
    }

    // Should the open wait on the pipe, a writer comes after two seconds to
    // let it go, and the test fails instead of hanging.
    std::atomic<bool> opened = false;
    std::thread release([&] {
        for (int i = 0; i < 200 && !opened; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        if (!opened) {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
    });
    settings::Reader reader(path);
    QElapsedTimer timer;
    timer.start();
    const auto status = reader.open();
    const bool waited = !opened.exchange(true) && timer.elapsed() >= 2000;
    release.join();
    QVERIFY2(!waited, "the open waited on a writer");

    QCOMPARE(reader.isAbsent(), absent);
    if (expected.isEmpty()) {
        QVERIFY2(status, qPrintable(status.error()));
        QCOMPARE(reader.readText()->toString(), QStringLiteral("kept"));
        return;
    }
    QVERIFY(!status);
    QVERIFY2(status.error().contains(expected), qPrintable(status.error()));
    if (kind == "dangling")
        QVERIFY2(status.error().endsWith(elsewhere + QStringLiteral(", which does not exist.")), qPrintable(status.error()));
}

void TestSettingsLine::atomicRewrite()
{
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    QVERIFY(settings::writeFileAtomically(path, "\"old\"\r\n"));
    QVERIFY(settings::writeFileAtomically(path, "\"new\"\r\n"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\"new\"\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.cfg")});

    // A settings file linked to one kept elsewhere stays linked.
    const QString link = m_dir->filePath(QStringLiteral("linked.cfg"));
    QVERIFY(QFile::link(path, link));
    QVERIFY(settings::writeFileAtomically(link, "\"through the link\"\r\n"));
    QVERIFY(QFileInfo(link).isSymLink());
    file.close();
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\"through the link\"\r\n"));
}

void TestSettingsLine::rewriteThatCannotHappenKeepsTheOldFile_data()
{
    QTest::addColumn<bool>("lockedFolder"); // else a file-size limit, which fails writes as a full disk does
    QTest::addColumn<QString>("reason");
    QTest::newRow("file size limit") << false << "File too large";
    QTest::newRow("folder refuses new files") << true << "Permission denied";
}

void TestSettingsLine::rewriteThatCannotHappenKeepsTheOldFile()
{
    // The writer must say so, naming the file and the system's reason, and
    // leave the old content in place.
    QFETCH(bool, lockedFolder);
    QFETCH(QString, reason);
    const QString path = m_dir->filePath(QStringLiteral("x.cfg"));
    QVERIFY(settings::writeFileAtomically(path, "\"old\"\r\n"));

    platform::Status status = platform::success();
    const auto rewrite = [&] { status = settings::writeFileAtomically(path, QByteArray(4096, 'x')); };
    if (lockedFolder) {
        const writefaults::UnwritableFolder locked(m_dir->path());
        QVERIFY(locked.isValid());
        QString why;
        if (!writefaults::runHeldByModes(rewrite, &why))
            QSKIP(qPrintable(why));
    } else {
        const writefaults::FileSizeLimit limit(4);
        QVERIFY(limit.isValid());
        rewrite();
    }

    QVERIFY(!status);
    QVERIFY2(status.error().contains(path), qPrintable(status.error()));
    QVERIFY2(status.error().contains(reason), qPrintable(status.error()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("\"old\"\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("x.cfg")});
}

void TestSettingsLine::filesWrittenTogether()
{
    const QString first = m_dir->filePath(QStringLiteral("a.cfg"));
    const QString second = m_dir->filePath(QStringLiteral("b.cfg"));
    writeFile(first, "\"old a\"\r\n");
    QVERIFY(settings::writeFilesTogether({{first, "\"a\"\r\n"}, {second, "\"b\"\r\n"}}));
    for (const auto &[path, content] : {std::pair{first, QByteArray("\"a\"\r\n")}, std::pair{second, QByteArray("\"b\"\r\n")}}) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), content);
    }
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{QStringLiteral("a.cfg"), QStringLiteral("b.cfg")}));
}

void TestSettingsLine::filesWrittenTogetherFailAsOne_data()
{
    // How the write fails, and which file the message names.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<bool>("firstExisted");
    QTest::addColumn<QString>("failing"); // a.cfg or b.cfg
    QTest::addColumn<QString>("reason");
    QTest::newRow("second too large for the disk") << "size limit" << true << "b.cfg" << "File too large";
    QTest::newRow("folder refuses new files") << "locked folder" << true << "a.cfg" << "Permission denied";
    // The second cannot take its name once the first has taken its own:
    // the first is put back.
    QTest::newRow("second's name is a folder") << "folder" << true << "b.cfg" << "Is a directory";
    QTest::newRow("second's name is a folder, first was new") << "folder" << false << "b.cfg" << "Is a directory";
}

void TestSettingsLine::filesWrittenTogetherFailAsOne()
{
    QFETCH(QString, fault);
    QFETCH(bool, firstExisted);
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    const QString first = m_dir->filePath(QStringLiteral("a.cfg"));
    const QString second = m_dir->filePath(QStringLiteral("b.cfg"));
    if (firstExisted)
        writeFile(first, "\"old a\"\r\n");
    if (fault == "folder")
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("b.cfg")));
    else
        writeFile(second, "\"old b\"\r\n");
    const QStringList before = QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

    platform::Status status = platform::success();
    const auto write = [&] {
        status = settings::writeFilesTogether({{first, "\"a\"\r\n"}, {second, QByteArray(4096, 'b')}});
    };
    if (fault == "locked folder") {
        const writefaults::UnwritableFolder locked(m_dir->path());
        QVERIFY(locked.isValid());
        QString why;
        if (!writefaults::runHeldByModes(write, &why))
            QSKIP(qPrintable(why));
    } else if (fault == "size limit") {
        const writefaults::FileSizeLimit limit(100);
        QVERIFY(limit.isValid());
        write();
    } else {
        write();
    }

    QVERIFY(!status);
    QVERIFY2(status.error().startsWith(QStringLiteral("The settings file %1 cannot be written: %2.")
                                           .arg(m_dir->filePath(failing), reason)),
             qPrintable(status.error()));
    QVERIFY2(status.error().endsWith(QStringLiteral(" No file was changed.")), qPrintable(status.error()));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
    QFile file(first);
    if (firstExisted) {
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("\"old a\"\r\n"));
    }
    if (fault != "folder") {
        QFile old(second);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("\"old b\"\r\n"));
    }
}

QTEST_GUILESS_MAIN(TestSettingsLine)
#include "tst_settingsline.moc"

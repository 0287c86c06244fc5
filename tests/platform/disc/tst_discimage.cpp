// The checks of disc-image files made before libcdio reads them: the first
// TRACK number as libcdio's sscanf() reads it, the TOC modes and line
// lengths it trips on, the rewrite of a line that names a file, and the
// data files a sheet or TOC names that are missing.

#include "platform/disc/discimage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace platform;

Q_DECLARE_METATYPE(platform::cdrom::ImageKind)

class TestDiscImage : public QObject
{
    Q_OBJECT

private slots:
    void sheetIsSound_data();
    void sheetIsSound();
    void lineNamingFile_data();
    void lineNamingFile();
    void missingDataFile_data();
    void missingDataFile();
};

void TestDiscImage::sheetIsSound_data()
{
    QTest::addColumn<cdrom::ImageKind>("kind");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("sound");
    const auto cue = cdrom::ImageKind::CueSheet;
    const auto toc = cdrom::ImageKind::Toc;
    const QByteArray file = "FILE \"a.bin\" BINARY\n";
    QTest::newRow("cue, track 1") << cue << file + "  TRACK 01 AUDIO\n" << true;
    // sscanf("%d") takes a sign and stops at the first other character.
    QTest::newRow("cue, track +1") << cue << file + "TRACK +1 AUDIO\n" << true;
    QTest::newRow("cue, track 1 with letters after it") << cue << file + "TRACK 1x AUDIO\n" << true;
    QTest::newRow("cue, track -1") << cue << file + "TRACK -1 AUDIO\n" << false;
    QTest::newRow("cue, track without a number") << cue << file + "TRACK AUDIO\n" << false;
    QTest::newRow("cue, track number past an int") << cue << file + "TRACK 4294967297 AUDIO\n" << false;
    QTest::newRow("cue, only the first track counts") << cue << file + "TRACK 1 AUDIO\nTRACK 7 AUDIO\n" << true;
    QTest::newRow("cue, no track at all") << cue << file << true;
    QTest::newRow("toc, sized modes") << toc << QByteArray("CD_DA\nTRACK AUDIO\nTRACK MODE1_RAW\nTRACK MODE2_RAW\n") << true;
    QTest::newRow("toc, MODE2") << toc << QByteArray("CD_DA\nTRACK AUDIO\nTRACK MODE2\n") << false;
    QTest::newRow("toc, mode behind a comment") << toc << QByteArray("CD_DA\nTRACK // AUDIO\n") << false;
    // fgets() into 512 bytes: 511 of them and the NUL.
    QTest::newRow("toc, a line of 511 bytes fits") << toc << "// " + QByteArray(507, 'x') + "\nTRACK AUDIO\n" << true;
    QTest::newRow("toc, a line of 512 bytes is cut") << toc << "// " + QByteArray(508, 'x') + "\nTRACK AUDIO\n"
                                                     << false;
}

void TestDiscImage::sheetIsSound()
{
    QFETCH(cdrom::ImageKind, kind);
    QFETCH(QByteArray, text);
    QFETCH(bool, sound);
    QCOMPARE(cdrom::sheetIsSound(cdrom::sheetLines(text, *cdrom::sheetKindOf(kind)), kind), sound);
}

void TestDiscImage::lineNamingFile_data()
{
    QTest::addColumn<cdrom::ImageKind>("kind");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("rewritten"); // empty: refused
    const auto toc = cdrom::ImageKind::Toc;
    QTest::newRow("toc, start and length kept")
        << toc << QByteArray("  FILE \"../a.bin\" 0 00:01:00\n") << QByteArray("/proc/self/fd/7")
        << QByteArray("FILE \"/proc/self/fd/7\" 0 00:01:00\n");
    QTest::newRow("toc, comment and CR dropped, line end added")
        << toc << QByteArray("AUDIOFILE \"a.bin\" 0 // x\r") << QByteArray("/proc/self/fd/7")
        << QByteArray("AUDIOFILE \"/proc/self/fd/7\" 0 \n");
    QTest::newRow("toc, too long to stay one line")
        << toc << QByteArray("FILE \"a.bin\" 0\n") << QByteArray(510, 'n') << QByteArray();
    QTest::newRow("cue, the longer buffer takes it")
        << cdrom::ImageKind::CueSheet << QByteArray("FILE \"a.bin\" BINARY\n") << QByteArray(510, 'n')
        << "FILE \"" + QByteArray(510, 'n') + "\" BINARY\n";
}

void TestDiscImage::lineNamingFile()
{
    QFETCH(cdrom::ImageKind, kind);
    QFETCH(QByteArray, line);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, rewritten);
    const cdrom::SheetKind &sheetKind = *cdrom::sheetKindOf(kind);
    const QList<cdrom::SheetLine> lines = cdrom::sheetLines(line, sheetKind);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().fieldStart >= 0);
    QCOMPARE(cdrom::lineNamingFile(lines.first(), name, sheetKind).value_or(QByteArray()), rewritten);
}

void TestDiscImage::missingDataFile_data()
{
    QTest::addColumn<QString>("imageName");
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("missing"); // in the image's folder; empty for none
    QTest::newRow("sheet, all there") << "s.cue" << QByteArray("FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\n")
                                      << "";
    QTest::newRow("sheet, name in other case") << "s.cue" << QByteArray("FILE \"DATA.BIN\" BINARY\n  TRACK 01 AUDIO\n")
                                               << "DATA.BIN";
    QTest::newRow("sheet, unquoted name") << "s.cue" << QByteArray("FILE data.bin BINARY\n") << "";
    QTest::newRow("sheet, unquoted name missing") << "s.cue" << QByteArray("FILE gone.bin BINARY\n") << "gone.bin";
    // A quoted name stands whole: its first word is another file.
    QTest::newRow("sheet, quoted name with a blank") << "s.cue" << QByteArray("FILE \"data.bin 2\" BINARY\n")
                                                     << "data.bin 2";
    QTest::newRow("sheet, second file missing")
        << "s.cue" << QByteArray("FILE \"data.bin\" BINARY\n  TRACK 01 AUDIO\nFILE \"two.bin\" BINARY\n")
        << "two.bin";
    QTest::newRow("sheet, CD-TEXT file is no data") << "s.cue" << QByteArray("CDTEXTFILE \"t.cdt\"\nFILE \"data.bin\" BINARY\n")
                                                    << "";
    QTest::newRow("TOC, all there") << "t.toc" << QByteArray("CD_DA\nTRACK AUDIO\nFILE \"data.bin\" 0 00:00:10\n") << "";
    QTest::newRow("TOC, data file missing") << "t.toc" << QByteArray("CD_DA\nTRACK AUDIO\nAUDIOFILE \"gone.bin\" 0\n")
                                            << "gone.bin";
}

void TestDiscImage::missingDataFile()
{
    QFETCH(QString, imageName);
    QFETCH(QByteArray, text);
    QFETCH(QString, missing);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    QFile data(folder.filePath(QStringLiteral("data.bin")));
    QVERIFY(data.open(QIODevice::WriteOnly));
    data.close();
    QFile image(folder.filePath(imageName));
    QVERIFY(image.open(QIODevice::WriteOnly));
    image.write(text);
    image.close();
    QCOMPARE(cdrom::missingDataFile(image.fileName()), missing.isEmpty() ? QString() : folder.filePath(missing));
}

QTEST_GUILESS_MAIN(TestDiscImage)
#include "tst_discimage.moc"

// The CD-ROM drive view: a drive letter linked to a disc image shows one
// TrackNN.cda per audio track, keeps the TOC's numbers, and an empty or
// unreadable drive shows nothing and prints nothing.

#include "platform/disc/cdrom.h"
#include "platform/disc/discimage.h"
#include "platform/dos/drives.h"
#include "platform/dos/lookup.h"
#include "tests/support/pipedimages.h"
#include "tests/support/piperelease.h"
#include "tests/support/testhome.h"
#include "tests/support/writefaults.h"
#include "tools/mkcdimage/cdimage.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QtEndian>
#include <QtTest>

#include <cdio/cdio.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace platform;

Q_DECLARE_METATYPE(cdimage::ImageSpec)

namespace {

cdimage::ImageSpec audioDisc(int tracks)
{
    cdimage::ImageSpec spec;
    for (int i = 0; i < tracks; ++i)
        spec.tracks.append({cdimage::TrackKind::Audio, 40 + 10 * i});
    return spec;
}

cdimage::ImageSpec withData(cdimage::ImageSpec spec, bool first, const QString &label = {})
{
    const cdimage::TrackSpec data{cdimage::TrackKind::Data, 30};
    if (first)
        spec.tracks.prepend(data);
    else
        spec.tracks.append(data);
    spec.volumeLabel = label;
    return spec;
}

// Runs f with the process's stderr sent to a file and returns what was written.
template <typename F>
QByteArray stderrOf(F f)
{
    QTemporaryFile capture;
    if (!capture.open())
        return "cannot capture";
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(capture.handle(), STDERR_FILENO);
    f();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    capture.seek(0);
    return capture.readAll();
}


// A Nero image: a few sectors, the chunks, and the footer that points at them.
template <typename T>
QByteArray bigEndian(T value)
{
    QByteArray bytes(sizeof(T), Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray neroChunk(const char *id, const QByteArray &body, qint64 length = -1)
{
    return QByteArray(id, 4) + bigEndian(quint32(length < 0 ? body.size() : length)) + body;
}

// One 32-byte ETN2 entry per track mode (7: audio) over 4 sectors of audio.
QByteArray etn2Tracks(int count, quint32 mode = 7)
{
    QByteArray entries;
    for (int i = 0; i < count; ++i)
        entries += bigEndian(quint64(i) * 2352) + bigEndian(quint64(2352)) + bigEndian(mode) + bigEndian(quint32(i))
                   + bigEndian(quint64(0));
    return entries;
}

QByteArray cuexEntry(quint8 track, quint8 index, qint32 lsn)
{
    return QByteArray(1, '\x01') + char(track) + char(index) + '\0' + bigEndian(lsn);
}

// A DAOX chunk of one audio track: a 22-byte head, then 42 bytes a track
// (ISRC, sector size, mode 7 for audio, index and end offsets).
QByteArray daoxAudioTrack()
{
    QByteArray head = bigEndian(quint32(22 + 42)) + QByteArray(14, '\0') + QByteArray("\0\0\1\1", 4);
    QByteArray track = QByteArray(12, '\0') + bigEndian(quint16(2352)) + '\x07' + QByteArray(3, '\0')
                       + bigEndian(quint64(0)) + bigEndian(quint64(0)) + bigEndian(quint64(4 * 2352));
    return head + track;
}

enum class NeroFooter { Version55, Version50 };

QByteArray neroImage(const QByteArray &chunks, NeroFooter footer = NeroFooter::Version55, qint64 offset = -1)
{
    const QByteArray sectors(4 * 2352, '\x5a');
    const qint64 at = offset < 0 ? sectors.size() : offset;
    const QByteArray tail = footer == NeroFooter::Version55 ? "NER5" + bigEndian(quint64(at))
                                                            : "NERO" + bigEndian(quint32(at));
    return sectors + chunks + tail;
}

} // namespace

class TestCdrom : public QObject
{
    Q_OBJECT

private slots:
    void trackFilesOfImage_data();
    void trackFilesOfImage();
    void noDiscShowsNothing_data();
    void noDiscShowsNothing();
    void sheetsLibcdioMisreads_data();
    void sheetsLibcdioMisreads();
    void pipesShowNothing_data();
    void pipesShowNothing();
    void namesSwappedForPipes_data();
    void namesSwappedForPipes();
    void plainSheetOpensWithNothingWritten();
    void cutShortImage_data();
    void cutShortImage();
    void singleTrackFiles();
    void cdrdaoTocImage();
    void displayText_data();
    void displayText();
    void cleanLabel_data();
    void cleanLabel();
    void lookUpPrintsNothing();
    void tableOfContentsOfImage();
    void imagesOpenedFromThreads();
    void neroImages_data();
    void neroImages();
    void presentDevicesAreDistinctBlockDevices();

private:
    QString makeImage(const QString &name, const cdimage::ImageSpec &spec)
    {
        const QString cue = m_home.path() + u'/' + name;
        const Status written = cdimage::writeImage(cue, spec);
        if (!written)
            qWarning("%s", qPrintable(written.error()));
        return cue;
    }

    TestHome m_home;
};

void TestCdrom::trackFilesOfImage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<cdimage::ImageSpec>("spec");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("expected");

    const QStringList three{QStringLiteral("Track01.cda"), QStringLiteral("Track02.cda"), QStringLiteral("Track03.cda")};
    QTest::newRow("audio disc") << "audio.cue" << audioDisc(3) << "d:\\*.cda" << three;
    QTest::newRow("pattern without backslash") << "audio.cue" << audioDisc(3) << "d:*.cda" << three;
    QTest::newRow("upper-case pattern") << "audio.cue" << audioDisc(3) << "D:\\TRACK0?.CDA" << three;
    QTest::newRow("data track first keeps TOC numbers")
        << "datafirst.cue" << withData(audioDisc(3), true) << "d:\\*.cda"
        << QStringList{QStringLiteral("Track02.cda"), QStringLiteral("Track03.cda"), QStringLiteral("Track04.cda")};
    QTest::newRow("data track last")
        << "datalast.cue" << withData(audioDisc(2), false) << "d:\\*.cda"
        << QStringList{QStringLiteral("Track01.cda"), QStringLiteral("Track02.cda")};
    QTest::newRow("data only") << "dataonly.cue" << withData({}, true) << "d:\\*.cda" << QStringList();
    QStringList twelve;
    for (int i = 1; i <= 12; ++i)
        twelve.append(QStringLiteral("Track%1.cda").arg(i, 2, 10, QChar(u'0')));
    QTest::newRow("twelve tracks") << "twelve.cue" << audioDisc(12) << "d:\\*.*" << twelve;
    QTest::newRow("a folder on a CD-ROM drive holds nothing") << "audio.cue" << audioDisc(3) << "d:\\x\\*.cda"
                                                              << QStringList();
}

void TestCdrom::trackFilesOfImage()
{
    QFETCH(QString, name);
    QFETCH(cdimage::ImageSpec, spec);
    QFETCH(QString, pattern);
    QFETCH(QStringList, expected);
    QVERIFY(m_home.isValid());
    m_home.setDrive(u'd', makeImage(name, spec));

    QCOMPARE(findFiles(pattern), expected);
    QCOMPARE(findFirstFile(pattern), expected.isEmpty() ? std::nullopt : std::optional<QString>(expected.first()));
}

void TestCdrom::noDiscShowsNothing_data()
{
    QTest::addColumn<QByteArray>("cueText"); // null: the link points at a missing image
    QTest::newRow("missing image") << QByteArray();
    QTest::newRow("empty cue sheet") << QByteArray("");
    QTest::newRow("garbage cue sheet") << QByteArray("\x01\x02 this is not a cue sheet\n\xff\xfe");
    QTest::newRow("cue sheet whose bin is missing")
        << QByteArray("FILE \"gone.bin\" BINARY\n  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n");
}

void TestCdrom::noDiscShowsNothing()
{
    QFETCH(QByteArray, cueText);
    const QString cue = m_home.path() + QStringLiteral("/nodisc.cue");
    QFile::remove(cue);
    if (!cueText.isNull()) {
        QFile file(cue);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(cueText);
    }
    m_home.setDrive(u'd', cue);

    QCOMPARE(findFirstFile(QStringLiteral("d:\\*.cda")), std::nullopt);
    QVERIFY(!fileExists(QStringLiteral("d:\\Track01.cda")));
    QVERIFY(cdrom::audioTracks(cue).isEmpty());
    QCOMPARE(cdrom::discLabel(cue), QString());
}

void TestCdrom::sheetsLibcdioMisreads_data()
{
    // libcdio indexes its table of tracks by the count of tracks less the
    // first TRACK's number: any other first number than 1 writes and reads
    // before the table, from about 66 on outside its memory.
    QTest::addColumn<QByteArray>("cueText"); // beside its own .bin of 200 sectors
    QTest::addColumn<QList<int>>("tracks");
    QTest::addColumn<QString>("sheetName");
    const QByteArray file = "FILE \"sheet.bin\" BINARY\r\n";
    const QByteArray secondTrack = "  TRACK 02 AUDIO\r\n    INDEX 01 00:01:00\r\n";
    QTest::newRow("first track 1") << file + "  TRACK 01 AUDIO\r\n    INDEX 01 00:00:00\r\n" + secondTrack
                                   << QList<int>{1, 2} << "sheet.cue";
    QTest::newRow("first track 1, as a remark names another")
        << "REM TRACK 96 AUDIO\r\n" + file + "TRACK 1 AUDIO\r\nINDEX 01 00:00:00\r\n" << QList<int>{1} << "sheet.cue";
    QTest::newRow("first track 4") << file + "  TRACK 04 AUDIO\r\n    INDEX 01 00:00:00\r\n" << QList<int>() << "sheet.cue";
    QTest::newRow("first track 96") << file + "  TRACK 96 AUDIO\r\n    INDEX 01 00:00:00\r\n" + secondTrack
                                    << QList<int>() << "sheet.cue";
    QTest::newRow("first track 96, with no file and no index") << QByteArray("TRACK 96 MODE1/2352\r\n")
                                                               << QList<int>() << "sheet.cue";
    // libcdio reads lines into 4096 bytes: the rest of a longer one is a
    // line of its own.
    QTest::newRow("first track 96 past the end of a long line")
        << file + "REM " + QByteArray(4091, 'x') + "TRACK 96 AUDIO\r\nINDEX 01 00:00:00\r\n" << QList<int>() << "sheet.cue";
    // A TOC track whose mode gives its sectors no size (none, or one of
    // three MODE2 kinds) has libcdio divide by zero where no length is given.
    const QByteArray toc = "CD_DA\nTRACK AUDIO\nFILE \"sheet.bin\" 0 00:01:00\n";
    QTest::newRow("TOC of audio and a sized data track")
        << toc + "TRACK MODE2_FORM_MIX\nFILE \"sheet.bin\" 00:01:00\n" << QList<int>{1} << "sheet.toc";
    QTest::newRow("TOC whose last track is MODE2_FORM1, no length")
        << toc + "TRACK MODE2_FORM1\nFILE \"sheet.bin\" 00:01:00\n" << QList<int>() << "sheet.toc";
    QTest::newRow("TOC track whose mode a NUL cuts off")
        << QByteArray("CD_DA\nTRACK\0 AUDIO\nAUDIOFILE \"sheet.bin\" 0\n", 43) << QList<int>() << "sheet.toc";
}

void TestCdrom::sheetsLibcdioMisreads()
{
    QFETCH(QByteArray, cueText);
    QFETCH(QList<int>, tracks);
    QFETCH(QString, sheetName);
    const QString cue = m_home.path() + u'/' + sheetName;
    for (const auto &[path, content] : {std::pair{cue, cueText},
                                        std::pair{m_home.path() + QStringLiteral("/sheet.bin"),
                                                  QByteArray(200 * 2352, '\1')}}) {
        QFile written(path);
        QVERIFY(written.open(QIODevice::WriteOnly) && written.write(content) == content.size());
    }
    m_home.setDrive(u'd', cue);
    QCOMPARE(cdrom::audioTracks(cue), tracks);
}

void TestCdrom::pipesShowNothing_data()
{
    pipedimages::addRows();
}

void TestCdrom::pipesShowNothing()
{
    QFETCH(QString, image);
    QFETCH(QStringList, pipes);
    QTemporaryDir dir;
    if (!pipedimages::write(dir.path(), pipes))
        return;
    QStringList pipePaths;
    for (const QString &pipe : std::as_const(pipes))
        pipePaths.append(dir.filePath(pipe));
    const QString target = dir.filePath(image);
    m_home.setDrive(u'd', target);

    // Nobody writes to the pipes. Should a look-up open one, a writer comes
    // after ten seconds, so that the test fails instead of hanging.
    PipeRelease release(pipePaths, std::chrono::seconds(10));
    const QStringList files = findFiles(QStringLiteral("d:\\*.cda"));
    const QString label = cdrom::discLabel(target);
    const QList<int> tracks = cdrom::audioTracks(target);

    QVERIFY2(!release.waited(), "a look-up blocked on a pipe");
    QCOMPARE(files, QStringList());
    QCOMPARE(label, QString());
    QCOMPARE(tracks, QList<int>());
}

// Another user who can write the image's folder keeps swapping a pipe and
// the real file over each name the image has. Whether that happens in the
// moment between the checks of the files and libcdio's opening, or once
// the disc is open, the disc reads as it did: libcdio never reads a file by
// a name that can change.
void TestCdrom::namesSwappedForPipes_data()
{
    QTest::addColumn<QString>("image");
    QTest::addColumn<QStringList>("swapped"); // every file the image has
    QTest::addColumn<bool>("afterOpening");   // else between the checks and libcdio's opening
    const struct
    {
        const char *kind;
        QString image;
        QStringList swapped;
    } kinds[] = {
        {"CUE sheet and its .bin", "disc.cue", {"disc.cue", "disc.bin"}},
        {"CUE sheet naming a data file and a CD-TEXT file", "named.cue",
         {"named.cue", "named.bin", "other.bin", "text.cdt"}},
        // A name with a folder in it is rewritten in a copy of the sheet.
        {"CUE sheet naming a CD-TEXT file in a folder", "sub.cue", {"sub.cue", "sub.bin", "texts/text.cdt"}},
        {"TOC and its data file", "disc.toc", {"disc.toc", "data.bin"}},
        {"Nero image", "disc.nrg", {"disc.nrg"}},
    };
    for (const auto &kind : kinds) {
        for (const bool after : {false, true})
            QTest::addRow("%s, %s", kind.kind, after ? "after the opening" : "before libcdio opens")
                << kind.image << kind.swapped << after;
    }
}

void TestCdrom::namesSwappedForPipes()
{
    QFETCH(QString, image);
    QFETCH(QStringList, swapped);
    QFETCH(bool, afterOpening);
    constexpr char kAudioByte = '\x11';
    QTemporaryDir dir;
    QVERIFY(dir.isValid() && QDir(dir.path()).mkdir(QStringLiteral("texts")));
    const QByteArray audio(40 * 2352, kAudioByte);
    const QByteArray sheet = "  TRACK 01 AUDIO\n    INDEX 01 00:00:00\n";
    const QList<std::pair<QString, QByteArray>> files{
        {"disc.cue", "FILE \"disc.bin\" BINARY\n" + sheet},
        {"disc.bin", audio},
        {"named.cue", "CDTEXTFILE \"text.cdt\"\nFILE \"other.bin\" BINARY\n" + sheet},
        {"named.bin", audio},
        {"other.bin", audio},
        {"text.cdt", QByteArray(18, '\x80')},
        {"sub.cue", "CDTEXTFILE \"texts/text.cdt\"\nFILE \"sub.bin\" BINARY\n" + sheet},
        {"sub.bin", audio},
        {"texts/text.cdt", QByteArray(18, '\x80')},
        {"disc.toc", "CD_DA\n\nTRACK AUDIO\nFILE \"data.bin\" 0 00:00:40\n"},
        {"data.bin", audio},
        {"disc.nrg", neroImage(neroChunk("ETN2", etn2Tracks(1)) + neroChunk("END!", {}))},
    };
    for (const auto &[name, content] : files) {
        QFile file(dir.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly) && file.write(content) == content.size());
    }
    // Each name now leads to a pipe nobody writes to; the file is kept aside.
    QStringList pipes;
    for (const QString &name : std::as_const(swapped))
        pipes.append(dir.filePath(name));
    int swappedNow = 0;
    const auto swap = [&] {
        for (const QString &pipe : std::as_const(pipes)) {
            const QByteArray path = QFile::encodeName(pipe);
            if (::rename(path.constData(), (path + ".real").constData()) != 0 || ::mkfifo(path.constData(), 0600) != 0)
                qFatal("cannot swap a pipe over %s", path.constData());
            ++swappedNow;
        }
    };
    // Should anything open a pipe, a writer comes after ten seconds, so
    // that the test fails instead of hanging.
    PipeRelease release(pipes, std::chrono::seconds(10));

    if (!afterOpening)
        cdrom::setBeforeImageOpensHook(swap);
    const cdrom::Disc disc = cdrom::openDisc(dir.filePath(image));
    cdrom::setBeforeImageOpensHook({});
    if (afterOpening)
        swap();
    const QList<cdrom::TrackEntry> tracks = cdrom::tableOfContents(disc.get());
    std::array<char, 2352> sector{};
    const bool read = !tracks.isEmpty()
        && cdio_read_audio_sectors(disc.get(), sector.data(), tracks.first().firstSector, 1) == DRIVER_OP_SUCCESS;
    QVERIFY2(!release.waited(), "the opening or a read blocked on a pipe");
    QCOMPARE(swappedNow, swapped.size());
    QCOMPARE(tracks.size(), 1);
    QVERIFY(tracks.first().audio);
    QVERIFY(read);
    const char expected = image.endsWith(QLatin1String(".nrg")) ? '\x5a' : kAudioByte;
    QVERIFY(std::all_of(sector.begin(), sector.end(), [&](char byte) { return byte == expected; }));
}

// A sheet of plain names is handed over through links alone: a disk too
// full to write a file leaves the image readable.
void TestCdrom::plainSheetOpensWithNothingWritten()
{
    const QString cue = makeImage(QStringLiteral("full.cue"), audioDisc(2));
    const writefaults::FileSizeLimit limit(0);
    QVERIFY(limit.isValid());
    QCOMPARE(cdrom::audioTracks(cue), (QList<int>{1, 2}));
}

void TestCdrom::cutShortImage_data()
{
    QTest::addColumn<bool>("toc"); // the .bin through a cdrdao TOC, else its CUE sheet
    QTest::addColumn<qint64>("binBytes");
    QTest::addColumn<QList<int>>("sectorCounts");
    QTest::addColumn<QList<bool>>("pastEndOfDataFile"); // startsPastEndOfDataFile of each track
    const QList<bool> none{false, false, false};
    // audioDisc(3): 40, 50 and 60 sectors
    QTest::newRow("whole") << false << qint64(150 * 2352) << QList<int>{40, 50, 60} << none;
    QTest::newRow("inside the last track") << false << qint64(120 * 2352 + 7) << QList<int>{40, 50, 30} << none;
    // The sheet gives the middle track's length: its missing sectors fail when read.
    QTest::newRow("inside the middle track") << false << qint64(60 * 2352) << QList<int>{40, 50, 0} << none;
    QTest::newRow("where the middle track starts") << false << qint64(40 * 2352 + 100) << QList<int>{40, 0, 0} << none;
    QTest::newRow("inside the first sector") << false << qint64(1000) << QList<int>{0, 0, 0} << none;
    // A TOC gives every track's start and length, and its table of contents
    // keeps them: a track whose first sector lies past the end of the file is
    // found by reading it; one that starts inside it has its missing sectors
    // fail when read.
    QTest::newRow("TOC, whole") << true << qint64(150 * 2352) << QList<int>{40, 50, 60} << none;
    QTest::newRow("TOC, inside the last track") << true << qint64(120 * 2352 + 7) << QList<int>{40, 50, 60} << none;
    QTest::newRow("TOC, inside the middle track") << true << qint64(60 * 2352) << QList<int>{40, 50, 60}
                                                  << QList<bool>{false, false, true};
    QTest::newRow("TOC, one byte into the last track") << true << qint64(90 * 2352 + 1) << QList<int>{40, 50, 60}
                                                       << none;
    QTest::newRow("TOC, where the last track starts") << true << qint64(90 * 2352) << QList<int>{40, 50, 60}
                                                      << QList<bool>{false, false, true};
}

void TestCdrom::cutShortImage()
{
    QFETCH(bool, toc);
    QFETCH(qint64, binBytes);
    QFETCH(QList<int>, sectorCounts);
    QFETCH(QList<bool>, pastEndOfDataFile);
    QString image = makeImage(QStringLiteral("cut.cue"), audioDisc(3));
    QVERIFY(QFile::resize(cdimage::binPathFor(image), binBytes));
    if (toc) {
        image = m_home.path() + QStringLiteral("/cut.toc");
        QFile file(image);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("CD_DA\n\nTRACK AUDIO\nFILE \"cut.bin\" 0 00:00:40\n\n"
                   "TRACK AUDIO\nFILE \"cut.bin\" 00:00:40 00:00:50\n\n"
                   "TRACK AUDIO\nFILE \"cut.bin\" 00:01:15 00:00:60\n");
    }
    QList<int> counts;
    QList<bool> pastEnd;
    const cdrom::Disc disc = cdrom::openDisc(image);
    for (const cdrom::TrackEntry &track : cdrom::tableOfContents(disc.get())) {
        counts.append(track.sectorCount);
        pastEnd.append(cdrom::startsPastEndOfDataFile(disc.get(), track));
    }
    QCOMPARE(counts, sectorCounts); // never negative
    QCOMPARE(pastEnd, pastEndOfDataFile);
}

void TestCdrom::singleTrackFiles()
{
    m_home.setDrive(u'd', makeImage(QStringLiteral("eight.cue"), audioDisc(8)));
    QVERIFY(fileExists(QStringLiteral("d:\\Track03.cda")));
    QVERIFY(fileExists(QStringLiteral("d:\\track08.CDA")));
    QVERIFY(!fileExists(QStringLiteral("d:\\Track09.cda")));
    QVERIFY(!fileExists(QStringLiteral("d:\\Track3.cda")));
    QVERIFY(!fileExists(QStringLiteral("d:\\Track00.cda")));
}

void TestCdrom::cdrdaoTocImage()
{
    makeImage(QStringLiteral("forToc.cue"), audioDisc(2));
    const QString toc = m_home.path() + QStringLiteral("/disc.toc");
    QFile file(toc);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("CD_DA\n\nTRACK AUDIO\nFILE \"forToc.bin\" 0 00:00:40\n\n"
               "TRACK AUDIO\nFILE \"forToc.bin\" 00:00:40 00:00:50\n");
    file.close();
    m_home.setDrive(u'd', toc);
    QCOMPARE(findFiles(QStringLiteral("d:\\*.cda")), (QStringList{QStringLiteral("Track01.cda"), QStringLiteral("Track02.cda")}));
}

void TestCdrom::displayText_data()
{
    QTest::addColumn<cdimage::ImageSpec>("spec");
    QTest::addColumn<QString>("expected");
    QTest::newRow("audio disc") << audioDisc(2) << "d: [Audio CD]";
    cdimage::ImageSpec titled = audioDisc(2);
    titled.title = QStringLiteral("Night  Songs ");
    QTest::newRow("CD-TEXT title, blanks tidied") << titled << "d: [Night Songs]";
    QTest::newRow("volume name of the data track") << withData(audioDisc(2), true, QStringLiteral("MIXEDDISC"))
                                                   << "d: [MIXEDDISC]";
    cdimage::ImageSpec both = withData(audioDisc(2), false, QStringLiteral("ENHANCED"));
    both.title = QStringLiteral("Title Too");
    QTest::newRow("volume name before title") << both << "d: [ENHANCED]";
    QTest::newRow("data track without a volume name") << withData(audioDisc(2), true) << "d: [Audio CD]";
    QTest::newRow("data disc without a volume name") << withData({}, true) << "d: [Data CD]";
}

void TestCdrom::displayText()
{
    QFETCH(cdimage::ImageSpec, spec);
    QFETCH(QString, expected);
    m_home.setDrive(u'd', makeImage(QStringLiteral("label.cue"), spec));
    const Result<DriveTable> table = DriveTable::load();
    QVERIFY(table);
    const Result<Drive> d = table->drive(u'd');
    QVERIFY(d);
    QCOMPARE(d->kind, DriveKind::CdRom);
    QCOMPARE(d->displayText(d->discLabel()), expected);
}

void TestCdrom::cleanLabel_data()
{
    // What a volume name or CD-TEXT title may carry. The label stands in the
    // drive list and, quoted, in settings line 4.
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("expected");
    QTest::newRow("plain") << "Night Songs" << "Night Songs";
    QTest::newRow("accents, CJK, emoji") << QString::fromUtf8("Caf\u00e9 \u97f3\u697d \U0001F3B5")
                                         << QString::fromUtf8("Caf\u00e9 \u97f3\u697d \U0001F3B5");
    QTest::newRow("double quote") << "The \"Best\"" << "The 'Best'";
    QTest::newRow("backslash stays") << "AC\\DC" << "AC\\DC";
    QTest::newRow("C0 controls") << "A\x1b[2JB\tC\r\nD" << "A [2JB C D";
    QTest::newRow("DEL") << "A\x7f" "B" << "A B";
    QTest::newRow("C1 controls") << QStringLiteral("A\u009b2JB\u0085C") << "A 2JB C";
    QTest::newRow("direction marks") << QStringLiteral("\u202eABC\u200e") << "ABC";
    QTest::newRow("line separator") << QStringLiteral("A\u2028B") << "A B";
    QTest::newRow("lone surrogate") << QString(QChar(0xd800)) + u'A' << "A";
    QTest::newRow("only controls") << "\x01\x02 \x03" << "";
}

void TestCdrom::cleanLabel()
{
    QFETCH(QString, label);
    QFETCH(QString, expected);
    QCOMPARE(platform::cdrom::cleanLabel(label), expected);
}

void TestCdrom::lookUpPrintsNothing()
{
    const QString missing = m_home.path() + QStringLiteral("/missing.cue");
    const QString garbage = m_home.path() + QStringLiteral("/garbage.cue");
    QFile file(garbage);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("FILE \"none.bin\" BINARY\n");
    file.close();

    const QByteArray printed = stderrOf([&] {
        cdrom::audioTracks(missing);
        cdrom::discLabel(garbage);
        cdrom::audioTracks(QStringLiteral("/dev/null"));
        cdrom::audioTracks(QStringLiteral("/dev/no-such-drive"));
    });
    QCOMPARE(printed, QByteArray());
}

// libcdio trusts every offset and size in a Nero image: a footer or chunk
// pointing past the file made it read out of bounds (a crash), a chunk of
// the wrong size tripped its asserts (an abort), 100 tracks overran its
// table. Such an image is an unreadable disc; a sound one reads as before.
void TestCdrom::neroImages_data()
{
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("tracks"); // 0: refused
    const QByteArray end = neroChunk("END!", {});
    const QByteArray leadIn = cuexEntry(0, 0, -150);
    QTest::newRow("two audio tracks") << neroImage(neroChunk("ETN2", etn2Tracks(2)) + end) << 2;
    QTest::newRow("old footer, ETNF") << neroImage(neroChunk("ETNF", bigEndian(quint32(0)) + bigEndian(quint32(2352))
                                                                        + bigEndian(quint32(7)) + bigEndian(quint32(0))
                                                                        + bigEndian(quint32(0)))
                                                     + end,
                                                 NeroFooter::Version50)
                                      << 1;
    QTest::newRow("disc at once") << neroImage(neroChunk("CUEX", leadIn + cuexEntry(1, 0, -150) + cuexEntry(1, 1, 0)
                                                                     + cuexEntry(0xaa, 1, 4))
                                               + neroChunk("DAOX", daoxAudioTrack()) + end)
                                  << 1;
    QTest::newRow("footer offset past the file") << neroImage(neroChunk("ETN2", etn2Tracks(1)) + end,
                                                              NeroFooter::Version55, qint64(1) << 40)
                                                 << 0;
    QTest::newRow("chunk longer than the file")
        << neroImage(neroChunk("ETN2", etn2Tracks(1)) + neroChunk("XXXX", {}, 0x7ffffff0) + end) << 0;
    QTest::newRow("no END!") << neroImage(neroChunk("ETN2", etn2Tracks(1))) << 0;
    QTest::newRow("no tracks") << neroImage(end) << 0;
    QTest::newRow("SINF of 1 byte") << neroImage(neroChunk("ETN2", etn2Tracks(1)) + neroChunk("SINF", "\0") + end) << 0;
    QTest::newRow("CUEX, an unpaired entry") << neroImage(neroChunk("CUEX", leadIn + cuexEntry(1, 0, 0) + cuexEntry(1, 1, 0)) + end)
                                             << 0;
    QTest::newRow("CUES of one entry") << neroImage(neroChunk("CUES", cuexEntry(0, 0, 0)) + end) << 0;
    QTest::newRow("DAOX shorter than its tracks")
        << neroImage(neroChunk("ETN2", etn2Tracks(2)) + neroChunk("DAOX", QByteArray(30, '\0')) + end) << 0;
    QTest::newRow("100 tracks") << neroImage(neroChunk("ETN2", etn2Tracks(100)) + end) << 0;
    QTest::newRow("two track lists") << neroImage(neroChunk("ETN2", etn2Tracks(1)) + neroChunk("ETN2", etn2Tracks(1)) + end)
                                     << 0;
    QTest::newRow("unknown track mode") << neroImage(neroChunk("ETN2", etn2Tracks(1, 9)) + end) << 0;
}

void TestCdrom::neroImages()
{
    QFETCH(QByteArray, image);
    QFETCH(int, tracks);
    const QString path = m_home.path() + QStringLiteral("/disc.nrg");
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(image), image.size());
    file.close();
    m_home.setDrive(u'd', path);

    QCOMPARE(cdrom::isSoundNeroImage(path), tracks > 0);
    QCOMPARE(cdrom::tableOfContents(path).size(), tracks);
    QCOMPARE(findFiles(QStringLiteral("d:\\*.cda")).size(), tracks);
}

void TestCdrom::tableOfContentsOfImage()
{
    cdimage::ImageSpec spec = withData(audioDisc(2), true);
    const QList<cdrom::TrackEntry> toc = cdrom::tableOfContents(makeImage(QStringLiteral("toc.cue"), spec));
    QCOMPARE(toc.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(toc[i].number, i + 1);
        QCOMPARE(qint64(toc[i].firstSector), cdimage::trackStart(spec, i + 1));
        QCOMPARE(qint64(toc[i].sectorCount), spec.tracks[i].sectors);
        QCOMPARE(toc[i].audio, i > 0);
        QCOMPARE(toc[i].channels, 2);
        QVERIFY(!toc[i].preEmphasis);
    }
}

// libcdio parses a CUE sheet with strtok(), one place in the text for the
// whole process: threads opening images at once must each get their own.
void TestCdrom::imagesOpenedFromThreads()
{
    constexpr int kThreads = 4, kOpens = 100;
    QStringList images;
    for (int i = 0; i < kThreads; ++i)
        images.append(makeImage(QStringLiteral("thread%1.cue").arg(i), audioDisc(2 + 3 * i)));
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            for (int n = 0; n < kOpens; ++n) {
                if (cdrom::tableOfContents(images[i]).size() != 2 + 3 * i)
                    ++wrong;
            }
        });
    }
    for (std::thread &thread : threads)
        thread.join();
    QCOMPARE(wrong.load(), 0);
}

void TestCdrom::presentDevicesAreDistinctBlockDevices()
{
    const QStringList devices = cdrom::presentOpticalDevices();
    if (devices.isEmpty())
        QSKIP("this machine has no optical drive");
    QCOMPARE(QSet<QString>(devices.begin(), devices.end()).size(), devices.size());
    for (const QString &device : devices)
        QCOMPARE(driveKindOf(device), DriveKind::CdRom);
}

QTEST_GUILESS_MAIN(TestCdrom)
#include "tst_cdrom.moc"

#include "platform/cdrom.h"

#include "platform/ordinaryfile.h"
#include "platform/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QtEndian>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>

#include <algorithm>
#include <array>
#include <mutex>
#include <optional>

namespace platform::cdrom {

namespace {

// A look-up prints nothing: libcdio warns on stderr about every missing
// file, empty drive or odd TOC, which are ordinary answers here.
void discardLogMessage(cdio_log_level_t, const char *) {}

void silenceLibcdio()
{
    static std::once_flag once;
    std::call_once(once, [] { cdio_log_set_handler(discardLogMessage); });
}

// The libcdio driver of a disc image by its ending; DRIVER_DEVICE for
// anything else.
driver_id_t driverFor(const QString &target)
{
    if (target.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
        return DRIVER_BINCUE;
    if (target.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive))
        return DRIVER_CDRDAO;
    if (target.endsWith(QLatin1String(".nrg"), Qt::CaseInsensitive))
        return DRIVER_NRG;
    return DRIVER_DEVICE;
}

// The ISO 9660 volume name of the disc's first data track, when it has one.
QString isoVolumeName(CdIo_t *disc, const QList<TrackEntry> &tracks)
{
    const auto data = std::find_if(tracks.begin(), tracks.end(), [](const TrackEntry &t) { return !t.audio; });
    if (data == tracks.end() || data->sectorCount <= 16)
        return {};
    char descriptor[CDIO_CD_FRAMESIZE] = {};
    if (cdio_read_data_sectors(disc, descriptor, data->firstSector + 16, CDIO_CD_FRAMESIZE, 1) != DRIVER_OP_SUCCESS)
        return {};
    if (descriptor[0] != 1 || qstrncmp(descriptor + 1, "CD001", 5) != 0)
        return {};
    return cleanLabel(QString::fromLatin1(descriptor + 40, 32));
}

QString cdTextTitle(CdIo_t *disc)
{
    cdtext_t *text = cdio_get_cdtext(disc);
    if (!text)
        return {};
    const char *title = cdtext_get_const(text, CDTEXT_FIELD_TITLE, 0);
    return title ? cleanLabel(QString::fromUtf8(title)) : QString();
}

// The text of a small file the image code reads itself (a CUE sheet, a
// TOC), read only when it is an ordinary file: a pipe in its place would
// block the look-up for good. Nothing when it cannot be read or is larger
// than a text of its kind can be.
std::optional<QByteArray> readImageBytes(const QString &path)
{
    constexpr qint64 kLargestText = 1 << 20; // a sheet or a TOC is text of a few kilobytes
    OrdinaryFile opened = openOrdinaryFile(path);
    QFile file;
    if (!opened || opened.status().st_size > kLargestText || !opened.handTo(file))
        return std::nullopt;
    QByteArray bytes = file.read(kLargestText + 1);
    if (bytes.size() > kLargestText)
        return std::nullopt;
    return bytes;
}

std::optional<QString> readImageText(const QString &path)
{
    const std::optional<QByteArray> bytes = readImageBytes(path);
    if (!bytes)
        return std::nullopt;
    return QString::fromUtf8(*bytes);
}

// As libcdio reads a file name in a CUE sheet: after the keyword, up to a
// quote, tab or line end. Captures CDTEXT of a CD-TEXT file, the opening
// quote, and the name.
const QRegularExpression &cueFileLine()
{
    static const QRegularExpression line(QStringLiteral(R"re((?:^|\n)[ \t]*(CDTEXT)?FILE[ \t]+("?)([^"\t\r\n]*))re"));
    return line;
}

// The data-file names of a TOC, as cdrdao writes them.
const QRegularExpression &tocFileLine()
{
    static const QRegularExpression line(QStringLiteral(R"re(\b(?:AUDIO|DATA)?FILE\s+"([^"]*)")re"));
    return line;
}

// True when the drive wrote any byte of the audio sector at `sector`: read
// twice, into a buffer filled with one pattern and then with its
// complement, a byte the drive wrote is the same in both. An image driver
// reports a read past the end of its file as done and writes nothing.
bool audioSectorHoldsData(CdIo_t *disc, lsn_t sector)
{
    std::array<unsigned char, kSectorBytes> first;
    std::array<unsigned char, kSectorBytes> second;
    first.fill(0x55);
    second.fill(0xaa);
    // libcdio's errors are negative; the cdrdao driver answers a read past
    // the end of its file with a code above zero, as if it were done.
    if (cdio_read_audio_sectors(disc, first.data(), sector, 1) < 0
        || cdio_read_audio_sectors(disc, second.data(), sector, 1) < 0)
        return true; // an error is no proof of an empty sector: the rip counts what fails
    for (int i = 0; i < kSectorBytes; ++i) {
        if (first[i] == second[i])
            return true;
    }
    return false;
}

// A file a disc image names, by every name it may be read by, taken from
// the image's folder: the first is the name to show.
struct NamedFile
{
    QStringList paths;
    bool cdText = false; // a sheet's CDTEXTFILE, which holds no audio
};

// The files a CUE sheet or a TOC names; nothing when the image cannot be
// read, or is no sheet or TOC. libcdio reads a quoted name of a sheet as it
// stands, spaces and all, and an unquoted one up to a tab or the line's end,
// file type included ("data.bin BINARY"); such a name therefore also counts
// by its first word, as the sheet's author meant it and other readers take
// it. A TOC quotes every name.
std::optional<QList<NamedFile>> dataFilesOf(const QString &image)
{
    const driver_id_t driver = driverFor(image);
    if (driver != DRIVER_BINCUE && driver != DRIVER_CDRDAO)
        return std::nullopt;
    const std::optional<QString> text = readImageText(image);
    if (!text)
        return std::nullopt;
    const QDir folder = QFileInfo(image).absoluteDir();
    QList<NamedFile> files;
    if (driver == DRIVER_BINCUE) {
        for (const QRegularExpressionMatch &match : cueFileLine().globalMatch(*text)) {
            const QString name = match.captured(3);
            const bool quoted = !match.captured(2).isEmpty();
            const QString firstWord = name.section(u' ', 0, 0);
            NamedFile file{{folder.absoluteFilePath(quoted ? name : firstWord)}, !match.captured(1).isEmpty()};
            if (!quoted && firstWord != name)
                file.paths.append(folder.absoluteFilePath(name));
            files.append(file);
        }
    } else {
        for (const QRegularExpressionMatch &match : tocFileLine().globalMatch(*text))
            files.append({{folder.absoluteFilePath(match.captured(1))}});
    }
    return files;
}

// True when every file the CUE sheet `cue` makes libcdio open is an
// ordinary file or missing (a missing one fails the opening): the data file
// of the sheet's own name (name.cue -> name.bin, which libcdio reads), and
// every FILE and CDTEXTFILE named in it. A pipe or device there would
// block the opening for good.
bool cueSheetNamesOnlyFiles(const QString &cue)
{
    const std::optional<QList<NamedFile>> files = dataFilesOf(cue);
    if (!files)
        return false;
    const QString stem = cue.left(cue.size() - 4);
    QStringList named{stem + QStringLiteral(".bin"), stem + QStringLiteral(".BIN")};
    for (const NamedFile &file : *files)
        named.append(file.paths);
    // libcdio opens these files itself, by name: this look can only be by
    // name too, and a pipe swapped in after it is not caught.
    return std::all_of(named.begin(), named.end(), [](const QString &path) {
        const QFileInfo info(path);
        return !info.exists() || info.isFile();
    });
}

// True when the first TRACK of the CUE sheet is track 1. libcdio takes the
// number of a sheet's first TRACK for the disc's first track and finds the
// entry of each later INDEX by the count of tracks less that number: any
// other first number makes it write and read before its table of tracks,
// and from about 66 on outside its memory altogether (a crash). The sheet
// is read here as libcdio reads it: lines of fgets() into 4096 bytes (a
// longer line goes on as a line of its own), words split by strtok() at
// blanks, tabs and line ends, the number by sscanf("%d").
bool cueSheetStartsAtTrackOne(const QString &cue)
{
    constexpr qsizetype kLineBuffer = 4096;
    const std::optional<QByteArray> bytes = readImageBytes(cue);
    if (!bytes)
        return false;
    const QByteArrayView text(*bytes);
    const auto isDelimiter = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    // The next word of the line from `i` on, as strtok() gives it.
    const auto nextWord = [&](QByteArrayView line, qsizetype &i) {
        while (i < line.size() && isDelimiter(line[i]))
            ++i;
        const qsizetype wordStart = i;
        while (i < line.size() && !isDelimiter(line[i]))
            ++i;
        return line.sliced(wordStart, i - wordStart);
    };
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && end - start < kLineBuffer - 1 && text[end++] != '\n') {
        }
        QByteArrayView line = text.sliced(start, end - start);
        start = end;
        if (const qsizetype nul = line.indexOf('\0'); nul >= 0)
            line = line.first(nul); // strtok() sees the line up to its first NUL
        qsizetype i = 0;
        if (nextWord(line, i) != "TRACK")
            continue;
        // sscanf("%d"): a sign and the digits that follow; the rest is ignored.
        const QByteArrayView number = nextWord(line, i);
        qsizetype digits = number.startsWith('+') || number.startsWith('-') ? 1 : 0;
        const qsizetype sign = digits;
        while (digits < number.size() && number[digits] >= '0' && number[digits] <= '9')
            ++digits;
        bool parsed = false;
        const int value = digits > sign ? number.first(digits).toInt(&parsed) : 0;
        return parsed && value == 1;
    }
    return true; // no track at all: libcdio finds none
}

// libcdio's cdrdao driver takes the data-file names of a .toc relative to
// the process's current folder, whereas cdrdao itself (and every user) means
// the folder of the .toc. A .toc with relative names is therefore opened
// through a copy whose names are made absolute.
Disc openCdrdaoImage(const QString &toc)
{
    const auto open = [](const QString &path) {
        return Disc(cdio_open(QFile::encodeName(path).constData(), DRIVER_CDRDAO));
    };
    const std::optional<QString> tocText = readImageText(toc);
    if (!tocText)
        return Disc(); // unreadable, no ordinary file, or too big to be a TOC
    const QString &text = *tocText;
    const QDir folder = QFileInfo(toc).absoluteDir();
    QString rewritten;
    qsizetype copied = 0;
    for (const QRegularExpressionMatch &match : tocFileLine().globalMatch(text)) {
        const QString name = match.captured(1);
        const QFileInfo data(folder.absoluteFilePath(name));
        // libcdio opens every data file at once, by name: a pipe would block
        // for good. The look is by name as well, so a pipe swapped in after
        // it is not caught.
        if (data.exists() && !data.isFile())
            return Disc();
        if (QDir::isAbsolutePath(name))
            continue;
        rewritten += QStringView(text).mid(copied, match.capturedStart(1) - copied);
        rewritten += data.filePath();
        copied = match.capturedEnd(1);
    }
    if (copied == 0)
        return open(toc); // by name again: libcdio reads the .toc itself
    rewritten += QStringView(text).mid(copied);

    QTemporaryFile copy(QDir::tempPath() + QStringLiteral("/ripstation-XXXXXX.toc"));
    if (!copy.open() || copy.write(rewritten.toUtf8()) < 0 || !copy.flush())
        return open(toc);
    return open(copy.fileName()); // the copy is read whole here and may go
}

// The Nero image layout, big-endian throughout: the file ends in a footer,
// "NER5" and a 64-bit offset or "NERO" and a 32-bit one, that points at a
// chain of chunks (a 4-byte id, a 32-bit length, the data) ended by "END!".
quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

// The checks of one chunk; `tracks` counts the tracks of the image's track
// list so far.
bool neroChunkIsSound(QByteArrayView id, QByteArrayView data, int &tracks)
{
    constexpr int kMaxTracks = 99;
    const qsizetype size = data.size();
    const bool trackList = id == "CUES" || id == "CUEX" || id == "ETNF" || id == "ETN2";
    if (trackList && tracks > 0)
        return false; // libcdio takes one list of tracks
    if (id == "CUES" || id == "CUEX") {
        // 8-byte entries: CUES has one lead-in entry, then a pair per
        // track; CUEX has two leading entries, then pairs that each end one
        // track and start the next.
        constexpr qsizetype kEntry = 8;
        const qsizetype entries = size / kEntry;
        const bool cues = id == "CUES";
        // libcdio reads a CUEX pair's second entry without asking whether it is there.
        if (size % kEntry != 0 || entries < 2 || (!cues && entries % 2 != 0))
            return false;
        if (!cues && qint32(bigEndian32(data, 4)) != -150)
            return false;
        for (qsizetype first = cues ? 1 : 2; first + 1 < entries; first += 2) {
            const QByteArrayView pair = data.sliced(first * kEntry, 2 * kEntry);
            if (cues != (pair[1] == pair[kEntry + 1])) // a CUES pair is one track's, a CUEX pair two tracks'
                return false;
            if (!cues && (quint8(pair[2]) >> 4) > 1) // an address form: LBA or MSF
                return false;
            ++tracks;
        }
        return tracks >= 1 && tracks <= kMaxTracks;
    }
    if (id == "ETNF" || id == "ETN2") {
        const bool wide = id == "ETN2";
        const qsizetype entry = wide ? 32 : 20;
        if (size % entry != 0 || size / entry > kMaxTracks || size == 0)
            return false;
        for (qsizetype at = 0; at < size; at += entry) {
            const QByteArrayView e = data.sliced(at, entry);
            const quint32 mode = bigEndian32(e, wide ? 16 : 8);
            int blockSize = 0;
            switch (mode) {
            case 0: case 2: blockSize = 2048; break;
            case 3: blockSize = 2336; break;
            case 6: case 0x20: blockSize = wide ? 0 : 2336; break;
            case 7: blockSize = 2352; break;
            default: break;
            }
            if (blockSize == 0)
                return false;
            if (!wide) {
                const quint32 start = bigEndian32(e, 0), length = bigEndian32(e, 4), startSector = bigEndian32(e, 12);
                if (length % blockSize != 0 || quint64(startSector) * blockSize != start)
                    return false;
            }
            ++tracks;
        }
        return true;
    }
    if (id == "DAOX" || id == "DAOI") {
        // A 22-byte head, then an entry for each track listed before it.
        const qsizetype entry = id == "DAOX" ? 42 : 30;
        return size >= 22 + std::max(tracks, 1) * entry;
    }
    if (id == "SINF" || id == "MTYP")
        return size == 4;
    if (id == "CDTX")
        return size % 18 == 0; // CD-TEXT packs
    return id != "NER5" && id != "NERO"; // any other chunk is passed over
}

bool neroLayoutIsSound(QByteArrayView tail, qint64 fileSize)
{
    // libcdio reads at most this much of chunks after the footer's offset.
    constexpr qint64 kLargestChunks = 4096;
    if (tail.size() < 12)
        return false;
    const QByteArrayView footer = tail.last(12);
    qint64 chunksStart = -1;
    if (footer.sliced(0, 4) == "NER5") {
        const quint64 offset = qFromBigEndian<quint64>(footer.data() + 4);
        chunksStart = offset <= quint64(fileSize) ? qint64(offset) : -1;
    } else if (footer.sliced(4, 4) == "NERO") {
        chunksStart = bigEndian32(footer, 8);
    }
    if (chunksStart < 0 || chunksStart > fileSize || fileSize - chunksStart > kLargestChunks
        || fileSize - chunksStart > tail.size())
        return false;
    const QByteArrayView chunks = tail.last(fileSize - chunksStart);
    int tracks = 0;
    qsizetype at = 0;
    for (;;) {
        if (chunks.size() - at < 8)
            return false; // the chain ends without END!
        const QByteArrayView id = chunks.sliced(at, 4);
        const quint32 length = bigEndian32(chunks, at + 4);
        if (id == "END!")
            return tracks >= 1;
        if (length > quint64(chunks.size() - at - 8))
            return false;
        if (!neroChunkIsSound(id, chunks.sliced(at + 8, length), tracks))
            return false;
        at += 8 + length;
    }
}

// On a CD Extra (an audio session, then a data session) the TOC counts into
// the last audio track the gap before the data session: the first session's
// lead-out, the next one's lead-in and its first track's pregap (90 + 60 + 2
// seconds), which hold no audio. The audio ends where the gap begins, as
// paranoia itself reckons.
void endAudioBeforeLastSession(CdIo_t *disc, QList<TrackEntry> &tracks)
{
    lsn_t lastSession = 0;
    if (cdio_get_last_session(disc, &lastSession) != DRIVER_OP_SUCCESS || lastSession <= tracks.first().firstSector)
        return;
    constexpr int kSessionGap = (90 + 60 + 2) * kSectorsPerSecond;
    const qint64 audioEnd = qint64(lastSession) - kSessionGap;
    for (qsizetype i = tracks.size() - 1; i > 0; --i) {
        TrackEntry &audio = tracks[i - 1];
        if (tracks.at(i).audio || !audio.audio)
            continue;
        if (audioEnd > audio.firstSector && audioEnd < tracks.at(i).firstSector)
            audio.sectorCount = int(audioEnd - audio.firstSector);
        return;
    }
}

} // namespace

QString cleanLabel(QStringView label)
{
    QString clean;
    clean.reserve(label.size());
    for (const char32_t c : codePoints(label)) {
        if (c == u'"')
            clean += u'\''; // a double quote would end the quoted settings line
        else if (isControlCharacter(c) || QChar::isSpace(c))
            clean += u' ';
        else if (showsOnOneLine(c))
            clean += QStringView(QChar::fromUcs4(c));
        // any other character that does not show is dropped
    }
    return clean.simplified();
}

void DiscCloser::operator()(_CdIo *disc) const
{
    cdio_destroy(disc);
}

Disc openDisc(const QString &target)
{
    silenceLibcdio();
    if (target.isEmpty())
        return Disc();
    // libcdio reads CUE and TOC sheets with strtok(), whose place in the text
    // is one for the whole process: two threads opening images at once would
    // each parse the other's lines. Reading an opened disc needs no lock.
    static std::mutex opening;
    const std::lock_guard lock(opening);
    const driver_id_t driver = driverFor(target);
    // A TOC is read here first, through a check of the opened file.
    if (driver == DRIVER_CDRDAO)
        return openCdrdaoImage(target);
    // Any other image is read at opening, by libcdio and by name: a pipe
    // named like one would block the look-up for good. The look is by name
    // too, so a pipe swapped in after it is not caught.
    if (driver != DRIVER_DEVICE && !QFileInfo(target).isFile())
        return Disc();
    if (driver == DRIVER_BINCUE && !(cueSheetNamesOnlyFiles(target) && cueSheetStartsAtTrackOne(target)))
        return Disc();
    if (driver == DRIVER_NRG && !isSoundNeroImage(target))
        return Disc();
    return Disc(cdio_open(QFile::encodeName(target).constData(), driver));
}

QList<TrackEntry> tableOfContents(_CdIo *disc)
{
    QList<TrackEntry> tracks;
    if (!disc)
        return tracks;
    const track_t first = cdio_get_first_track_num(disc);
    const track_t count = cdio_get_num_tracks(disc);
    if (first == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || count == 0)
        return tracks;
    for (int number = first; number < first + count; ++number) {
        TrackEntry entry;
        entry.number = number;
        entry.firstSector = cdio_get_track_lsn(disc, track_t(number));
        entry.sectorCount = int(cdio_get_track_sec_count(disc, track_t(number)));
        entry.audio = cdio_get_track_format(disc, track_t(number)) == TRACK_FORMAT_AUDIO;
        const int channels = cdio_get_track_channels(disc, track_t(number));
        entry.channels = channels > 0 ? channels : 2;
        entry.preEmphasis = cdio_get_track_preemphasis(disc, track_t(number)) == CDIO_TRACK_FLAG_TRUE;
        if (entry.firstSector == CDIO_INVALID_LSN)
            return {};
        tracks.append(entry);
    }
    endAudioBeforeLastSession(disc, tracks);
    // An image cut short ends before the sheet's last tracks: libcdio then
    // reckons the last one from the file's size, down to a negative count.
    const lsn_t discEnd = cdio_get_disc_last_lsn(disc);
    for (TrackEntry &track : tracks) {
        if (track.sectorCount < 0 || (discEnd != CDIO_INVALID_LSN && track.firstSector >= discEnd))
            track.sectorCount = 0;
    }
    return tracks;
}

bool startsPastEndOfDataFile(_CdIo *disc, const TrackEntry &track)
{
    return disc && cdio_get_driver_id(disc) == DRIVER_CDRDAO && track.audio && track.sectorCount > 0
        && !audioSectorHoldsData(disc, track.firstSector);
}

bool isSoundNeroImage(const QString &image)
{
    OrdinaryFile opened = openOrdinaryFile(image);
    QFile file;
    if (!opened || !opened.handTo(file))
        return false;
    const qint64 size = file.size();
    // The footer and the chunks before it: no more than libcdio reads.
    const qint64 tailSize = std::min<qint64>(size, 4096 + 12);
    if (!file.seek(size - tailSize))
        return false;
    const QByteArray tail = file.read(tailSize);
    return tail.size() == tailSize && neroLayoutIsSound(tail, size);
}

QString missingDataFile(const QString &image)
{
    const std::optional<QList<NamedFile>> files = dataFilesOf(image);
    if (!files)
        return {};
    for (const NamedFile &file : *files) {
        if (file.cdText)
            continue; // CD-TEXT is no data
        const bool found = std::any_of(file.paths.begin(), file.paths.end(), [](const QString &path) {
            return QFileInfo::exists(path);
        });
        if (!found)
            return file.paths.first();
    }
    return {};
}

QList<TrackEntry> tableOfContents(const QString &target)
{
    const Disc disc = openDisc(target);
    return tableOfContents(disc.get());
}

QList<int> audioTracks(const QString &target)
{
    QList<int> numbers;
    for (const TrackEntry &track : tableOfContents(target)) {
        if (track.audio)
            numbers.append(track.number);
    }
    return numbers;
}

QString discLabel(const QString &target)
{
    const Disc disc = openDisc(target);
    const QList<TrackEntry> tracks = tableOfContents(disc.get());
    if (tracks.isEmpty())
        return {};
    if (const QString volume = isoVolumeName(disc.get(), tracks); !volume.isEmpty())
        return volume;
    if (const QString title = cdTextTitle(disc.get()); !title.isEmpty())
        return title;
    const bool anyAudio = std::any_of(tracks.begin(), tracks.end(), [](const TrackEntry &t) { return t.audio; });
    return anyAudio ? QStringLiteral("Audio CD") : QStringLiteral("Data CD");
}

QStringList presentOpticalDevices()
{
    silenceLibcdio();
    QStringList candidates;
    if (char **devices = cdio_get_devices(DRIVER_DEVICE)) {
        for (char **d = devices; *d; ++d)
            candidates.append(QFile::decodeName(*d));
        cdio_free_device_list(devices);
    }
    const QStringList sr = QDir(QStringLiteral("/dev")).entryList({QStringLiteral("sr*")}, QDir::System);
    for (const QString &name : sr)
        candidates.append(QStringLiteral("/dev/") + name);

    // One name per drive (/dev/cdrom is a link to /dev/sr0), in drive order.
    QStringList devices;
    for (const QString &candidate : std::as_const(candidates)) {
        const QString canonical = QFileInfo(candidate).canonicalFilePath();
        if (!canonical.isEmpty() && !devices.contains(canonical))
            devices.append(canonical);
    }
    std::sort(devices.begin(), devices.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    });
    return devices;
}

QString msfText(qint64 sectors)
{
    return QStringLiteral("%1:%2:%3")
        .arg(sectors / (60 * kSectorsPerSecond), 2, 10, QChar(u'0'))
        .arg(sectors / kSectorsPerSecond % 60, 2, 10, QChar(u'0'))
        .arg(sectors % kSectorsPerSecond, 2, 10, QChar(u'0'));
}

bool isDiscImageName(const QString &path)
{
    return driverFor(path) != DRIVER_DEVICE;
}

} // namespace platform::cdrom

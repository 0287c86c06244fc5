#include "platform/disc/cdrom.h"

#include "platform/system/ordinaryfile.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QtEndian>

#include <cdio/cdio.h>
#include <cdio/cdtext.h>
#include <cdio/logging.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include <sys/mman.h>
#include <unistd.h>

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

// Reads the whole of an opened file from its start, through its descriptor,
// which stays usable; nothing when it cannot be read or is larger than
// `largest`.
std::optional<QByteArray> readOpened(const OrdinaryFile &file, qint64 largest)
{
    if (!file || file.status().st_size > largest)
        return std::nullopt;
    QByteArray bytes(qsizetype(file.status().st_size) + 1, Qt::Uninitialized);
    qsizetype done = 0;
    for (;;) {
        if (done == bytes.size())
            bytes.resize(std::min<qint64>(largest + 1, qint64(bytes.size()) * 2 + 1));
        if (done == bytes.size())
            return std::nullopt; // grew past `largest` while being read
        const ssize_t got = ::pread(file.descriptor(), bytes.data() + done, size_t(bytes.size() - done), done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return std::nullopt;
        if (got == 0)
            break;
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

// A sheet or a TOC is text of a few kilobytes.
constexpr qint64 kLargestSheet = 1 << 20;

// The text of a CUE sheet or TOC read by name, for what only names files
// (missingDataFile): an ordinary file only, as a pipe would block the
// read for good.
std::optional<QByteArray> readSheetBytes(const QString &path)
{
    const OrdinaryFile opened = openOrdinaryFile(path);
    if (!opened)
        return std::nullopt;
    return readOpened(opened, kLargestSheet);
}

// How libcdio reads a CUE sheet or a TOC: lines by fgets() into a buffer
// (a longer line goes on as a line of its own), seen up to the first NUL
// and, in a TOC, up to a "//" comment, cut into words by strtok().
struct SheetKind
{
    qsizetype lineBuffer;
    bool slashComments;
    QList<QByteArrayView> fileKeywords; // the words whose next field names a file
};

const SheetKind kCueSheet{4096, false, {"FILE", "CDTEXTFILE"}};
// libcdio's buffer for a TOC line is smaller (512 bytes); a TOC line that
// does not fit in it is refused rather than split as libcdio might.
const SheetKind kTocSheet{512, true, {"FILE", "AUDIOFILE", "DATAFILE"}};

struct SheetLine
{
    QByteArrayView text;    // what fgets() gave, line end and all
    QByteArrayView visible; // what strtok() sees of it
    QByteArrayView keyword;
    qsizetype afterKeyword = 0; // where strtok() goes on after the keyword
    // The file name the line's keyword takes, as strtok() cuts it at a
    // quote, tab or line end; fieldStart < 0 when there is none.
    qsizetype fieldStart = -1;
    qsizetype fieldEnd = -1;
    bool cut = false; // the line did not fit in the buffer and goes on

    QByteArrayView field() const { return fieldStart < 0 ? QByteArrayView() : visible.sliced(fieldStart, fieldEnd - fieldStart); }
    // Written in quotes: an unquoted name runs to a tab or the line's end.
    bool fieldQuoted() const { return fieldStart > 0 && visible[fieldStart - 1] == '"'; }
};

// The next word of `line` from `i` on as strtok() gives it, `i` then past
// the delimiter that ended it (which strtok() overwrites).
QByteArrayView nextToken(QByteArrayView line, qsizetype &i, QByteArrayView delimiters, qsizetype *start = nullptr)
{
    while (i < line.size() && delimiters.contains(line[i]))
        ++i;
    const qsizetype wordStart = i;
    while (i < line.size() && !delimiters.contains(line[i]))
        ++i;
    const QByteArrayView word = line.sliced(wordStart, i - wordStart);
    if (start)
        *start = wordStart;
    if (i < line.size())
        ++i;
    return word;
}

constexpr QByteArrayView kWordDelimiters = " \t\n\r";
constexpr QByteArrayView kFieldDelimiters = "\"\t\n\r";

QList<SheetLine> sheetLines(QByteArrayView text, const SheetKind &kind)
{
    QList<SheetLine> lines;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = start;
        while (end < text.size() && end - start < kind.lineBuffer - 1 && text[end++] != '\n') {
        }
        SheetLine line;
        line.text = text.sliced(start, end - start);
        line.cut = !line.text.endsWith('\n') && end < text.size();
        start = end;
        line.visible = line.text;
        if (const qsizetype nul = line.visible.indexOf('\0'); nul >= 0)
            line.visible = line.visible.first(nul);
        if (kind.slashComments) {
            if (const qsizetype comment = line.visible.indexOf("//"); comment >= 0)
                line.visible = line.visible.first(comment);
        }
        qsizetype i = 0;
        line.keyword = nextToken(line.visible, i, kWordDelimiters);
        line.afterKeyword = i;
        if (kind.fileKeywords.contains(line.keyword)) {
            qsizetype fieldStart = 0;
            const QByteArrayView field = nextToken(line.visible, i, kFieldDelimiters, &fieldStart);
            if (!field.isEmpty()) {
                line.fieldStart = fieldStart;
                line.fieldEnd = fieldStart + field.size();
            }
        }
        lines.append(line);
    }
    return lines;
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

// The file a sheet's line names. libcdio reads a quoted name of a sheet as
// it stands, spaces and all, and an unquoted one up to a tab or the line's
// end, file type included ("data.bin BINARY"); such a name therefore also
// counts by its first word, as the sheet's author meant it and other
// readers take it. A CUE sheet's names are taken from its folder, as
// libcdio does; so are a TOC's, as cdrdao (and every user) means them,
// where libcdio would take them from the current folder.
NamedFile namedFile(const SheetLine &line, const QDir &folder)
{
    const QString name = QFile::decodeName(line.field().toByteArray());
    const QString firstWord = name.section(u' ', 0, 0);
    NamedFile file{{folder.absoluteFilePath(line.fieldQuoted() ? name : firstWord)}, line.keyword == "CDTEXTFILE"};
    if (!line.fieldQuoted() && firstWord != name)
        file.paths.append(folder.absoluteFilePath(name));
    return file;
}

const SheetKind *sheetKindOf(driver_id_t driver)
{
    if (driver == DRIVER_BINCUE)
        return &kCueSheet;
    if (driver == DRIVER_CDRDAO)
        return &kTocSheet;
    return nullptr;
}

// The files a CUE sheet or a TOC names; nothing when the image cannot be
// read, or is no sheet or TOC.
std::optional<QList<NamedFile>> dataFilesOf(const QString &image)
{
    const SheetKind *kind = sheetKindOf(driverFor(image));
    if (!kind)
        return std::nullopt;
    const std::optional<QByteArray> bytes = readSheetBytes(image);
    if (!bytes)
        return std::nullopt;
    const QDir folder = QFileInfo(image).absoluteDir();
    QList<NamedFile> files;
    for (const SheetLine &line : sheetLines(*bytes, *kind)) {
        if (line.fieldStart >= 0)
            files.append(namedFile(line, folder));
    }
    return files;
}

// True when the first TRACK of the CUE sheet is track 1. libcdio takes the
// number of a sheet's first TRACK for the disc's first track and finds the
// entry of each later INDEX by the count of tracks less that number: any
// other first number makes it write and read before its table of tracks,
// and from about 66 on outside its memory altogether (a crash). The number
// is read as libcdio reads it, by sscanf("%d").
bool cueSheetStartsAtTrackOne(const QList<SheetLine> &lines)
{
    for (const SheetLine &line : lines) {
        if (line.keyword != "TRACK")
            continue;
        qsizetype i = line.afterKeyword;
        // sscanf("%d"): a sign and the digits that follow; the rest is ignored.
        const QByteArrayView number = nextToken(line.visible, i, kWordDelimiters);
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

// True when every TRACK of the TOC names a mode that gives its sectors a
// size in the file (AUDIO, MODE1, MODE1_RAW, MODE2_FORM_MIX, MODE2_RAW), or
// a word that libcdio refuses itself. libcdio leaves the size 0 for a TRACK
// without a mode (its word cut off by a NUL, say) and for MODE2,
// MODE2_FORM1 and MODE2_FORM2, and then divides by it where a length is
// not given (a crash).
bool tocTracksHaveSectorSizes(const QList<SheetLine> &lines)
{
    static const QList<QByteArrayView> unsized{"", "MODE2", "MODE2_FORM1", "MODE2_FORM2"};
    return std::none_of(lines.begin(), lines.end(), [](const SheetLine &line) {
        qsizetype i = line.afterKeyword;
        return line.keyword == "TRACK" && unsized.contains(nextToken(line.visible, i, kWordDelimiters));
    });
}

// An image as libcdio is to open it. libcdio opens every file an image
// names by that name, several times over: a name another user can change
// (in a folder they can write) would let them swap in a pipe, which blocks
// the opening for good, after any look of ours. So each file is opened
// here, checked through its descriptor, and named to libcdio only as
// /proc/self/fd/N, which leads to the very file opened, or by a link to
// that in a private folder (see handSheet). The checks read these same
// files.
struct HandedImage
{
    QString name; // for cdio_open
    // A deque, so that a file held stays where it is as more are held.
    std::shared_ptr<std::deque<OrdinaryFile>> files = std::make_shared<std::deque<OrdinaryFile>>();
    std::unique_ptr<QTemporaryDir> folder; // the names of a sheet; libcdio has read them once opened

    // The name of an opened file for libcdio.
    QByteArray nameOf(const OrdinaryFile &file) const
    {
        return "/proc/self/fd/" + QByteArray::number(file.descriptor());
    }
    const OrdinaryFile &hold(OrdinaryFile file)
    {
        files->push_back(std::move(file));
        return files->back();
    }
};

// An image has at most this many files: 99 data files and a CD-TEXT file
// beside a sheet, its .bin and a rewritten copy of the sheet.
constexpr std::size_t kMostImageFiles = 103;

// Opens the file a sheet's line names: the first of its names that is an
// ordinary file. Null when none is there; nothing when any of them is a
// pipe, device or folder, which no image has any business naming.
std::optional<OrdinaryFile> openNamedFile(const NamedFile &named)
{
    OrdinaryFile found;
    for (const QString &path : named.paths) {
        OrdinaryFile file = openOrdinaryFile(path);
        if (file.fault() == OrdinaryFile::Fault::NotOrdinary)
            return std::nullopt;
        if (file && !found)
            found = std::move(file);
    }
    return found;
}

// Puts a symbolic link to an opened file into the private folder.
bool linkInto(const QTemporaryDir &folder, const QByteArray &name, const QByteArray &target)
{
    const QByteArray link = QFile::encodeName(folder.path()) + '/' + name;
    return ::symlink(target.constData(), link.constData()) == 0;
}

// An unnamed file in memory holding the bytes, opened for reading; null
// when it cannot be made.
OrdinaryFile fileInMemory(const QByteArray &bytes)
{
    const int fd = ::memfd_create("ripstation-sheet", MFD_CLOEXEC);
    if (fd < 0)
        return {};
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t wrote = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (wrote < 0 && errno == EINTR)
            continue;
        if (wrote <= 0) {
            ::close(fd);
            return {};
        }
        done += wrote;
    }
    OrdinaryFile file = openOrdinaryFile(QStringLiteral("/proc/self/fd/%1").arg(fd));
    ::close(fd);
    return file;
}

// Hands over a CUE sheet or a TOC: every file it names opened, and each
// name libcdio reads leading to one of them alone. The private folder
// stands for the image's own: the sheet under its own name, and a link of
// each name a sheet gives without a folder to the file opened for it, so
// that a sheet of plain names (the common kind) is handed over as it is,
// with nothing written. A name with a folder in it, and every name of a
// TOC (which libcdio takes from the current folder), is rewritten to
// /proc/self/fd/N, and the rewritten text handed over from memory. A
// missing file stays missing, so that libcdio fails on it as it would have.
std::optional<HandedImage> handSheet(const QString &image, driver_id_t driver)
{
    const SheetKind &kind = *sheetKindOf(driver);
    const bool cue = driver == DRIVER_BINCUE;
    HandedImage handed;
    const OrdinaryFile &sheet = handed.hold(openOrdinaryFile(image));
    const std::optional<QByteArray> text = readOpened(sheet, kLargestSheet);
    if (!text)
        return std::nullopt; // unreadable, no ordinary file, or too big to be a sheet
    const QList<SheetLine> lines = sheetLines(*text, kind);
    if (cue ? !cueSheetStartsAtTrackOne(lines) : !tocTracksHaveSectorSizes(lines))
        return std::nullopt;
    const bool anyCut = std::any_of(lines.begin(), lines.end(), [](const SheetLine &line) { return line.cut; });
    if (!cue && anyCut)
        return std::nullopt;
    // libcdio's BIN/CUE driver reads the audio from the sheet's own name
    // with .bin (.BIN for .CUE), not from what FILE names; it needs the
    // sheet's ending to take it for one.
    const QString sheetName = QFileInfo(image).fileName();
    const bool upper = sheetName.endsWith(QLatin1String(".CUE"));
    if (cue && !upper && !sheetName.endsWith(QLatin1String(".cue")))
        return std::nullopt; // libcdio takes no other case for a sheet

    handed.folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/ripstation-XXXXXX"));
    if (!handed.folder->isValid())
        return std::nullopt;
    const QDir folder = QFileInfo(image).absoluteDir();
    QSet<QByteArray> linked; // the names in the private folder
    const auto linkOnce = [&](const QByteArray &name, const QByteArray &target) {
        if (linked.contains(name))
            return true; // the same name of the same folder: the same file
        linked.insert(name);
        return linkInto(*handed.folder, name, target);
    };
    if (cue) {
        OrdinaryFile bin = openOrdinaryFile(image.chopped(4) + (upper ? QStringLiteral(".BIN") : QStringLiteral(".bin")));
        if (!bin)
            return std::nullopt;
        const QByteArray binName = QFile::encodeName(sheetName.chopped(4)) + (upper ? ".BIN" : ".bin");
        if (!linkOnce(binName, handed.nameOf(handed.hold(std::move(bin)))))
            return std::nullopt;
    }

    QByteArray rewritten;
    bool anyRewritten = false;
    QHash<QString, QByteArray> nameByPath; // a file named twice is opened once; empty for a missing one
    for (const SheetLine &line : lines) {
        if (line.fieldStart < 0) {
            rewritten += line.text;
            continue;
        }
        const NamedFile named = namedFile(line, folder);
        if (!nameByPath.contains(named.paths.first())) {
            std::optional<OrdinaryFile> file = openNamedFile(named);
            if (!file || handed.files->size() >= kMostImageFiles)
                return std::nullopt;
            nameByPath.insert(named.paths.first(), *file ? handed.nameOf(handed.hold(std::move(*file))) : QByteArray());
        }
        const QByteArray opened = nameByPath.value(named.paths.first());
        const QByteArray field = line.field().toByteArray();
        if (cue && !field.contains('/')) {
            rewritten += line.text;
            if (!opened.isEmpty() && !linkOnce(field, opened))
                return std::nullopt;
            continue;
        }
        // A missing file becomes a name in the private folder that no link
        // there can have (links have no folder in their names).
        const QByteArray name = opened.isEmpty() ? QFile::encodeName(handed.folder->path()) + "/missing/file" : opened;
        // The keyword, the name in quotes, and what strtok() would read after it.
        QByteArray replaced = line.keyword.toByteArray() + " \"" + name + line.visible.sliced(line.fieldEnd).toByteArray();
        if (!replaced.endsWith('\n'))
            replaced += '\n';
        if (replaced.size() >= kind.lineBuffer)
            return std::nullopt; // too long to stay one line for libcdio
        rewritten += replaced;
        anyRewritten = true;
    }

    // libcdio reads the sheet again as it opens the disc: from the opened
    // file, or from memory once rewritten.
    const OrdinaryFile &handedSheet = anyRewritten ? handed.hold(fileInMemory(rewritten)) : sheet;
    const QByteArray handedSheetName = QFile::encodeName(sheetName);
    if (!handedSheet || !linkOnce(handedSheetName, handed.nameOf(handedSheet)))
        return std::nullopt;
    handed.name = handed.folder->filePath(sheetName);
    return handed;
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

// The checks of isSoundNeroImage on an opened image.
bool neroFileIsSound(const OrdinaryFile &file)
{
    if (!file)
        return false;
    const qint64 size = file.status().st_size;
    // The footer and the chunks before it: no more than libcdio reads.
    const qint64 tailSize = std::min<qint64>(size, 4096 + 12);
    QByteArray tail(qsizetype(tailSize), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < tail.size()) {
        const ssize_t got = ::pread(file.descriptor(), tail.data() + done, size_t(tail.size() - done), size - tailSize + done);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += got;
    }
    return neroLayoutIsSound(tail, size);
}

// Hands over a Nero image: libcdio reads nothing but the image itself.
std::optional<HandedImage> handNeroImage(const QString &image)
{
    HandedImage handed;
    OrdinaryFile file = openOrdinaryFile(image);
    if (!neroFileIsSound(file))
        return std::nullopt;
    handed.name = QString::fromLatin1(handed.nameOf(handed.hold(std::move(file))));
    return handed;
}

// The test hook; set and read under its lock, as looks run on threads of
// their own.
struct BeforeImageOpens
{
    std::mutex mutex;
    std::function<void()> hook;
};

BeforeImageOpens &beforeImageOpens()
{
    static BeforeImageOpens before;
    return before;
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

void setBeforeImageOpensHook(std::function<void()> hook)
{
    const std::lock_guard lock(beforeImageOpens().mutex);
    beforeImageOpens().hook = std::move(hook);
}

Disc openDisc(const QString &target)
{
    silenceLibcdio();
    if (target.isEmpty())
        return Disc();
    const driver_id_t driver = driverFor(target);
    if (driver == DRIVER_DEVICE)
        return Disc(cdio_open(QFile::encodeName(target).constData(), DRIVER_DEVICE));

    std::optional<HandedImage> handed = driver == DRIVER_NRG ? handNeroImage(target) : handSheet(target, driver);
    if (!handed)
        return Disc();
    std::function<void()> hook;
    {
        const std::lock_guard lock(beforeImageOpens().mutex);
        hook = beforeImageOpens().hook;
    }
    if (hook)
        hook();
    CdIo_t *disc = nullptr;
    {
        // libcdio reads CUE and TOC sheets with strtok(), whose place in the
        // text is one for the whole process: two threads opening images at
        // once would each parse the other's lines. A device takes no lock,
        // so that a drive slow to answer holds up no image; reading an
        // opened disc needs none.
        static std::mutex opening;
        const std::lock_guard lock(opening);
        disc = cdio_open(QFile::encodeName(handed->name).constData(), driver);
    }
    // libcdio holds the files open by then; ours stay open beside them, so
    // that the names it was given lead to them for as long as the disc is.
    return Disc(disc, DiscCloser{handed->files});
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
    return neroFileIsSound(openOrdinaryFile(image));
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

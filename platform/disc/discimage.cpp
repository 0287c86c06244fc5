#include "platform/disc/discimage.h"

#include "platform/system/ordinaryfile.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <algorithm>
#include <cerrno>

#include <unistd.h>

namespace platform::cdrom {

namespace {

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
    return readSheet(opened);
}

const SheetKind kCueSheet{4096, false, {"FILE", "CDTEXTFILE"}};
// libcdio's buffer for a TOC line is smaller (512 bytes); a TOC line that
// does not fit in it is refused rather than split as libcdio might.
const SheetKind kTocSheet{512, true, {"FILE", "AUDIOFILE", "DATAFILE"}};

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

// The files a CUE sheet or a TOC names; nothing when the image cannot be
// read, or is no sheet or TOC.
std::optional<QList<NamedFile>> dataFilesOf(const QString &image)
{
    const SheetKind *kind = sheetKindOf(imageKindOf(image));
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

} // namespace

ImageKind imageKindOf(const QString &path)
{
    if (path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive))
        return ImageKind::CueSheet;
    if (path.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive))
        return ImageKind::Toc;
    if (path.endsWith(QLatin1String(".nrg"), Qt::CaseInsensitive))
        return ImageKind::Nero;
    return ImageKind::None;
}

bool isDiscImageName(const QString &path)
{
    return imageKindOf(path) != ImageKind::None;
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

bool isSoundNeroImage(const QString &image)
{
    return isSoundNeroImage(openOrdinaryFile(image));
}

bool isSoundNeroImage(const OrdinaryFile &file)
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

const SheetKind *sheetKindOf(ImageKind kind)
{
    if (kind == ImageKind::CueSheet)
        return &kCueSheet;
    if (kind == ImageKind::Toc)
        return &kTocSheet;
    return nullptr;
}

std::optional<QByteArray> readSheet(const OrdinaryFile &sheet)
{
    return readOpened(sheet, kLargestSheet);
}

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

bool sheetIsSound(const QList<SheetLine> &lines, ImageKind kind)
{
    if (kind == ImageKind::CueSheet)
        return cueSheetStartsAtTrackOne(lines);
    const bool anyCut = std::any_of(lines.begin(), lines.end(), [](const SheetLine &line) { return line.cut; });
    return kind == ImageKind::Toc && tocTracksHaveSectorSizes(lines) && !anyCut;
}

NamedFile namedFile(const SheetLine &line, const QDir &folder)
{
    const QString name = QFile::decodeName(line.field().toByteArray());
    const QString firstWord = name.section(u' ', 0, 0);
    NamedFile file{{folder.absoluteFilePath(line.fieldQuoted() ? name : firstWord)}, line.keyword == "CDTEXTFILE"};
    if (!line.fieldQuoted() && firstWord != name)
        file.paths.append(folder.absoluteFilePath(name));
    return file;
}

std::optional<QByteArray> lineNamingFile(const SheetLine &line, QByteArrayView name, const SheetKind &kind)
{
    QByteArray replaced = line.keyword.toByteArray() + " \"" + name.toByteArray() + line.visible.sliced(line.fieldEnd).toByteArray();
    if (!replaced.endsWith('\n'))
        replaced += '\n';
    if (replaced.size() >= kind.lineBuffer)
        return std::nullopt;
    return replaced;
}

} // namespace platform::cdrom

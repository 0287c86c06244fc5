#include "platform/disc/cdrom.h"

#include "platform/disc/discimage.h"
#include "platform/system/ordinaryfile.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>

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

// The libcdio driver of a disc image's kind; DRIVER_DEVICE for none.
driver_id_t driverOf(ImageKind kind)
{
    switch (kind) {
    case ImageKind::CueSheet:
        return DRIVER_BINCUE;
    case ImageKind::Toc:
        return DRIVER_CDRDAO;
    case ImageKind::Nero:
        return DRIVER_NRG;
    case ImageKind::None:
        break;
    }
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
std::optional<HandedImage> handSheet(const QString &image, ImageKind imageKind)
{
    const SheetKind &kind = *sheetKindOf(imageKind);
    const bool cue = imageKind == ImageKind::CueSheet;
    HandedImage handed;
    const OrdinaryFile &sheet = handed.hold(openOrdinaryFile(image));
    const std::optional<QByteArray> text = readSheet(sheet);
    if (!text)
        return std::nullopt; // unreadable, no ordinary file, or too big to be a sheet
    const QList<SheetLine> lines = sheetLines(*text, kind);
    if (!sheetIsSound(lines, imageKind))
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
        const std::optional<QByteArray> replaced = lineNamingFile(line, name, kind);
        if (!replaced)
            return std::nullopt; // too long to stay one line for libcdio
        rewritten += *replaced;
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

// Hands over a Nero image: libcdio reads nothing but the image itself.
std::optional<HandedImage> handNeroImage(const QString &image)
{
    HandedImage handed;
    OrdinaryFile file = openOrdinaryFile(image);
    if (!isSoundNeroImage(file))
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
    const ImageKind kind = imageKindOf(target);
    if (kind == ImageKind::None)
        return Disc(cdio_open(QFile::encodeName(target).constData(), DRIVER_DEVICE));

    std::optional<HandedImage> handed = kind == ImageKind::Nero ? handNeroImage(target) : handSheet(target, kind);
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
        disc = cdio_open(QFile::encodeName(handed->name).constData(), driverOf(kind));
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

} // namespace platform::cdrom

#include "tools/cdda/trackreader.h"

#include <QBitArray>
#include <QSet>
#include <QtEndian>

#define DO_NOT_WANT_PARANOIA_COMPATIBILITY
#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <malloc.h>

namespace cdda {

namespace {

constexpr int kMaxRetries = 20; // as cd-paranoia
constexpr long kWordsPerSector = CDIO_CD_FRAMESIZE_RAW / 2;
constexpr int kMarkBytes = 64;
// Paranoia retries without end where nothing around a sector can be read
// (a track past the end of its image file): it is stopped after this many
// failed reads in a row, or this many reads for one sector, far more than
// it needs to verify or to give up on a sector of a scratched disc.
constexpr int kFailedReadsInARow = 100;
constexpr int kReadsPerSector = 4000;

using DriveRead = long (*)(cdrom_drive_t *, void *, lsn_t, long);

// What the end of each sector's buffer holds before a read: a read that
// leaves it there gave nothing for that sector. 64 bytes of noise, which no
// audio repeats by chance.
const std::array<char, kMarkBytes> &unreadMark()
{
    static const std::array<char, kMarkBytes> mark = [] {
        std::array<char, kMarkBytes> m{};
        quint32 x = 0x9e3779b9u;
        for (char &c : m) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            c = char(x >> 24);
        }
        return m;
    }();
    return mark;
}

// The mark with every bit flipped: a byte the drive wrote reads the same
// under either mark, a byte it left differs.
const std::array<char, kMarkBytes> &complementMark()
{
    static const std::array<char, kMarkBytes> mark = [] {
        std::array<char, kMarkBytes> m = unreadMark();
        for (char &c : m)
            c = char(~c);
        return m;
    }();
    return mark;
}

// The track being read. Paranoia's callback and the drive's read function
// carry no context of ours; one track is read at a time.
struct ReadState
{
    DriveRead driveRead = nullptr;
    bool fromImageFile = false; // read by an image driver, which can fill part of a sector
    long firstSector = 0;
    long sectorCount = 0;
    QBitArray fromDisc; // sectors of the track the drive gave whole at least once
    QSet<long> corrected;
    QSet<long> skipped;
    // Paranoia's reads for the sector it is working on, and whether they
    // were stopped.
    bool paranoiaReading = false;
    int reads = 0;
    int failedInARow = 0;
    bool stopped = false;
};
ReadState g_state;

bool inTrack(long sector)
{
    return sector >= g_state.firstSector && sector < g_state.firstSector + g_state.sectorCount;
}

char *markAt(char *sectors, long k)
{
    return sectors + (k + 1) * CDIO_CD_FRAMESIZE_RAW - kMarkBytes;
}

// True when the drive wrote the whole of the sector at `sector` whose read
// ended in `tail`. The image drivers fill a sector only up to the end of
// their file, overwriting the front of the mark and leaving its end: where
// the sector's last byte is the mark's, the sector is read once more under
// the complement mark, and every byte of the tail must be the same in both
// reads. About one sector of real audio in 256 ends in the mark's byte by
// chance and costs that re-read. A drive gives whole sectors or none, and
// a second read of it can land a few samples off (jitter), which would
// fail a good sector: its reads are judged by the whole mark alone.
bool wroteWhole(cdrom_drive_t *drive, const char *tail, lsn_t sector)
{
    const std::array<char, kMarkBytes> &mark = unreadMark();
    if (std::memcmp(tail, mark.data(), kMarkBytes) == 0)
        return false;
    if (!g_state.fromImageFile || tail[kMarkBytes - 1] != mark[kMarkBytes - 1])
        return true;
    std::array<char, CDIO_CD_FRAMESIZE_RAW> again;
    std::memcpy(markAt(again.data(), 0), complementMark().data(), kMarkBytes);
    if (g_state.driveRead(drive, again.data(), sector, 1) < 1)
        return false;
    return std::memcmp(markAt(again.data(), 0), tail, kMarkBytes) == 0;
}

// The drive's read, checked sector by sector. The image drivers report a
// read that runs past the end of their file as done, with the buffer
// filled only up to the end, or not at all; a drive can fall short too.
// So each sector's end is marked before the read, and the count returned
// stops at the first sector the drive did not write whole.
long checkedRead(cdrom_drive_t *drive, void *buffer, lsn_t begin, long sectors)
{
    if (!buffer || sectors <= 0) // paranoia's seek to flush the drive's cache reads into nothing
        return g_state.driveRead(drive, buffer, begin, sectors);
    if (g_state.paranoiaReading
        && (g_state.stopped || ++g_state.reads > kReadsPerSector || g_state.failedInARow >= kFailedReadsInARow)) {
        // The one error paranoia gives up on at once, leaving its read.
        g_state.stopped = true;
        errno = ENOMEDIUM;
        return -1;
    }
    char *bytes = static_cast<char *>(buffer);
    for (long k = 0; k < sectors; ++k)
        std::memcpy(markAt(bytes, k), unreadMark().data(), kMarkBytes);
    long got = g_state.driveRead(drive, buffer, begin, sectors);
    if (got <= 0) {
        ++g_state.failedInARow;
        return got;
    }
    g_state.failedInARow = 0;
    got = std::min(got, sectors);
    for (long k = 0; k < got; ++k) {
        if (!wroteWhole(drive, markAt(bytes, k), lsn_t(begin + k))) {
            got = k;
            break;
        }
        if (inTrack(begin + k))
            g_state.fromDisc.setBit(int(begin + k - g_state.firstSector));
    }
    return got;
}

void countEvent(long position, paranoia_cb_mode_t event)
{
    const long sector = position / kWordsPerSector;
    if (!inTrack(sector))
        return;
    switch (event) {
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
    case PARANOIA_CB_REPAIR:
        g_state.corrected.insert(sector);
        break;
    case PARANOIA_CB_SKIP: // given up after all retries: filled from a guess or with silence
        g_state.skipped.insert(sector);
        break;
    default: // a read error alone is retried: it counts once the sector is given up
        break;
    }
}

struct DriveCloser
{
    void operator()(cdrom_drive_t *d) const { cdio_cddap_close_no_free_cdio(d); }
};
struct ParanoiaFree
{
    void operator()(cdrom_paranoia_t *p) const { cdio_paranoia_free(p); }
};

platform::Status failure(const QString &message)
{
    return platform::Status::failure(QStringLiteral("cdda: ") + message);
}

using platform::cdrom::TrackEntry;

// The sectors of the track passed on so far, in order, and what they count.
struct TrackOutput
{
    const TrackEntry &track;
    const TrackReader::SectorSink &sink;
    const TrackReader::Progress &progress;
    ReadCounts counts;
    qint64 done = 0;

    bool finished() const { return done >= track.sectorCount; }
    long nextSector() const { return long(track.firstSector + done); }

    // The next sector: samples in the host's order, from the disc or not.
    platform::Status put(const int16_t *samples, bool fromDisc)
    {
        if (!fromDisc) {
            ++counts.unreadable;
            if (counts.firstUnreadable < 0)
                counts.firstUnreadable = nextSector();
        }
        std::array<char, CDIO_CD_FRAMESIZE_RAW> littleEndian;
        const char *bytes = reinterpret_cast<const char *>(samples);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            qToLittleEndian<qint16>(samples, kWordsPerSector, littleEndian.data());
            bytes = littleEndian.data();
        }
        if (platform::Status written = sink(bytes, CDIO_CD_FRAMESIZE_RAW); !written)
            return written;
        ++done;
        if (progress)
            progress(done, track.sectorCount);
        return platform::success();
    }
};

const std::vector<int16_t> &silence()
{
    static const std::vector<int16_t> zeros(kWordsPerSector, 0);
    return zeros;
}

bool readOne(cdrom_drive_t *drive, int16_t *buffer, long sector)
{
    return cdio_cddap_read(drive, buffer, sector, 1) == 1;
}

// Full paranoia. Where paranoia was stopped, sector by sector until one
// reads again, where paranoia takes over.
platform::Status readWithParanoia(cdrom_drive_t *drive, TrackOutput &out, const QString &driveName)
{
    // Paranoia allocates and frees blocks of a few hundred kilobytes for
    // every read. Above its threshold the C library gives each one fresh
    // pages, which fault in one by one and are unmapped again at the free: a
    // quarter of a rip's time went there. Kept in the heap, they are reused.
    constexpr int kKeptAllocation = 4 * 1024 * 1024;
    constexpr int kKeptFree = 32 * 1024 * 1024;
    mallopt(M_MMAP_THRESHOLD, kKeptAllocation);
    mallopt(M_TRIM_THRESHOLD, kKeptFree);
    std::unique_ptr<cdrom_paranoia_t, ParanoiaFree> paranoia(cdio_paranoia_init(drive));
    if (!paranoia)
        return failure(QStringLiteral("cannot read audio from %1").arg(driveName));
    cdio_paranoia_modeset(paranoia.get(), PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP);
    cdio_paranoia_seek(paranoia.get(), out.track.firstSector, SEEK_SET);
    std::vector<int16_t> buffer(kWordsPerSector);
    bool throughParanoia = true;
    while (!out.finished()) {
        const long sector = out.nextSector();
        if (!throughParanoia) {
            if (!readOne(drive, buffer.data(), sector)) {
                if (platform::Status put = out.put(silence().data(), false); !put)
                    return put;
                continue;
            }
            cdio_paranoia_seek(paranoia.get(), sector, SEEK_SET);
            throughParanoia = true;
        }
        g_state.paranoiaReading = true;
        g_state.reads = 0;
        g_state.failedInARow = 0;
        g_state.stopped = false;
        const int16_t *samples = cdio_paranoia_read_limited(paranoia.get(), countEvent, kMaxRetries);
        g_state.paranoiaReading = false;
        if (!samples && !g_state.stopped) // the medium is gone
            return failure(QStringLiteral("cannot read sector %1 of track %2 on %3")
                               .arg(sector)
                               .arg(out.track.number)
                               .arg(driveName));
        throughParanoia = samples != nullptr;
        const bool fromDisc = samples && g_state.fromDisc.testBit(int(out.done)) && !g_state.skipped.contains(sector);
        if (platform::Status put = out.put(samples ? samples : silence().data(), fromDisc); !put)
            return put;
    }
    out.counts.corrected = g_state.corrected.size();
    return platform::success();
}

// Without jitter correction: straight reads of as many sectors as the drive
// takes at once. A stretch that fails is read again one sector at a time
// (the drive retrying each as it does), so that only the sectors it cannot
// give are lost.
platform::Status readStraight(cdrom_drive_t *drive, TrackOutput &out)
{
    const long atOnce = std::max(drive->nsectors, 1);
    std::vector<int16_t> buffer(std::size_t(atOnce) * kWordsPerSector);
    while (!out.finished()) {
        const long begin = out.nextSector();
        const long wanted = long(std::min<qint64>(atOnce, out.track.sectorCount - out.done));
        const long got = cdio_cddap_read(drive, buffer.data(), begin, wanted);
        if (got <= 0) {
            for (long k = 0; k < wanted; ++k) {
                const bool read = readOne(drive, buffer.data(), begin + k);
                if (platform::Status put = out.put(read ? buffer.data() : silence().data(), read); !put)
                    return put;
            }
            continue;
        }
        for (long k = 0; k < got; ++k) {
            if (platform::Status put = out.put(buffer.data() + k * kWordsPerSector, true); !put)
                return put;
        }
    }
    return platform::success();
}

} // namespace

TrackReader::TrackReader(_CdIo *disc, const QString &driveName)
    : m_disc(disc), m_driveName(driveName)
{
}

platform::Result<ReadCounts> TrackReader::read(const TrackEntry &track, bool jitterCorrection,
                                               const SectorSink &sink, const Progress &progress)
{
    using R = platform::Result<ReadCounts>;
    std::unique_ptr<cdrom_drive_t, DriveCloser> drive(
        cdio_cddap_identify_cdio(m_disc, CDDA_MESSAGE_FORGETIT, nullptr));
    if (!drive)
        return R::failure(QStringLiteral("cdda: cannot read audio from %1: the drive does not answer as a CD drive")
                              .arg(m_driveName));
    cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    // Every drive Linux reads audio from (MMC) and every image gives
    // little-endian samples; paranoia's guess from the audio itself can
    // misjudge quiet passages.
    drive->bigendianp = 0;
    if (const int opened = cdio_cddap_open(drive.get()); opened != 0)
        return R::failure(QStringLiteral("cdda: cannot read audio from %1 (paranoia error %2): is there an audio CD in it?")
                              .arg(m_driveName)
                              .arg(opened));

    g_state = ReadState{};
    g_state.driveRead = drive->read_audio;
    const driver_id_t driver = cdio_get_driver_id(m_disc);
    g_state.fromImageFile = driver == DRIVER_BINCUE || driver == DRIVER_CDRDAO || driver == DRIVER_NRG;
    g_state.firstSector = track.firstSector;
    g_state.sectorCount = track.sectorCount;
    g_state.fromDisc = QBitArray(std::max(track.sectorCount, 0));
    drive->read_audio = checkedRead;

    TrackOutput out{track, sink, progress, {}, 0};
    const platform::Status read = jitterCorrection ? readWithParanoia(drive.get(), out, m_driveName)
                                                   : readStraight(drive.get(), out);
    if (!read)
        return R::failure(read.error());
    return out.counts;
}

} // namespace cdda

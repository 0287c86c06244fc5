#include "tools/cdda/trackreader.h"

#include <QSet>
#include <QtEndian>

#define DO_NOT_WANT_PARANOIA_COMPATIBILITY
#include <cdio/cdio.h>
#include <cdio/paranoia/cdda.h>
#include <cdio/paranoia/paranoia.h>

#include <array>
#include <memory>

namespace cdda {

namespace {

constexpr int kMaxRetries = 20; // as cd-paranoia
constexpr long kWordsPerSector = CDIO_CD_FRAMESIZE_RAW / 2;

// Paranoia's callback carries no context; one track is read at a time.
struct CallbackCounts
{
    long firstSector = 0;
    long lastSector = -1;
    QSet<long> corrected;
    QSet<long> unreadable;
};
CallbackCounts g_counts;

void countEvent(long position, paranoia_cb_mode_t event)
{
    const long sector = position / kWordsPerSector;
    if (sector < g_counts.firstSector || sector > g_counts.lastSector)
        return;
    switch (event) {
    case PARANOIA_CB_FIXUP_EDGE:
    case PARANOIA_CB_FIXUP_ATOM:
    case PARANOIA_CB_FIXUP_DROPPED:
    case PARANOIA_CB_FIXUP_DUPED:
    case PARANOIA_CB_REPAIR:
        g_counts.corrected.insert(sector);
        break;
    case PARANOIA_CB_READERR:
    case PARANOIA_CB_SKIP:
        g_counts.unreadable.insert(sector);
        break;
    default:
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

platform::Result<ReadCounts> failure(const QString &message)
{
    return platform::Result<ReadCounts>::failure(QStringLiteral("cdda: ") + message);
}

} // namespace

TrackReader::TrackReader(_CdIo *disc, const QString &driveName)
    : m_disc(disc), m_driveName(driveName)
{
}

platform::Result<ReadCounts> TrackReader::read(const platform::cdrom::TrackEntry &track, bool jitterCorrection,
                                               const SectorSink &sink, const Progress &progress)
{
    std::unique_ptr<cdrom_drive_t, DriveCloser> drive(
        cdio_cddap_identify_cdio(m_disc, CDDA_MESSAGE_FORGETIT, nullptr));
    if (!drive)
        return failure(QStringLiteral("cannot read audio from %1: the drive does not answer as a CD drive").arg(m_driveName));
    cdio_cddap_verbose_set(drive.get(), CDDA_MESSAGE_FORGETIT, CDDA_MESSAGE_FORGETIT);
    // Every drive Linux reads audio from (MMC) and every image gives
    // little-endian samples; paranoia's guess from the audio itself can
    // misjudge quiet passages.
    drive->bigendianp = 0;
    if (const int opened = cdio_cddap_open(drive.get()); opened != 0)
        return failure(QStringLiteral("cannot read audio from %1 (paranoia error %2): is there an audio CD in it?")
                           .arg(m_driveName)
                           .arg(opened));

    std::unique_ptr<cdrom_paranoia_t, ParanoiaFree> paranoia(cdio_paranoia_init(drive.get()));
    if (!paranoia)
        return failure(QStringLiteral("cannot read audio from %1").arg(m_driveName));
    cdio_paranoia_modeset(paranoia.get(),
                          jitterCorrection ? PARANOIA_MODE_FULL ^ PARANOIA_MODE_NEVERSKIP : PARANOIA_MODE_DISABLE);
    cdio_paranoia_seek(paranoia.get(), track.firstSector, SEEK_SET);

    g_counts = CallbackCounts{track.firstSector, long(track.firstSector) + track.sectorCount - 1, {}, {}};
    std::array<char, CDIO_CD_FRAMESIZE_RAW> littleEndian{};
    for (qint64 done = 0; done < track.sectorCount; ++done) {
        const int16_t *samples = cdio_paranoia_read_limited(paranoia.get(), countEvent, kMaxRetries);
        if (!samples)
            return failure(QStringLiteral("cannot read sector %1 of track %2 on %3")
                               .arg(track.firstSector + done)
                               .arg(track.number)
                               .arg(m_driveName));
        const char *bytes = reinterpret_cast<const char *>(samples);
        if constexpr (Q_BYTE_ORDER != Q_LITTLE_ENDIAN) {
            qToLittleEndian<qint16>(samples, kWordsPerSector, littleEndian.data());
            bytes = littleEndian.data();
        }
        if (platform::Status written = sink(bytes, CDIO_CD_FRAMESIZE_RAW); !written)
            return platform::Result<ReadCounts>::failure(written.error());
        if (progress)
            progress(done + 1, track.sectorCount);
    }
    return ReadCounts{g_counts.corrected.size(), g_counts.unreadable.size()};
}

} // namespace cdda

#pragma once

#include "platform/disc/cdrom.h"
#include "platform/system/result.h"

#include <functional>

namespace cdda {

// What reading a track gave, counted in sectors.
struct ReadCounts
{
    qint64 corrected = 0;        // repaired by paranoia: jitter, dropped or duplicated bytes, atoms
    qint64 unreadable = 0;       // not from the disc: never read whole, or skipped after all retries
    qint64 firstUnreadable = -1; // disc sector of the first unreadable one, -1 for none
};

// Reads one audio track, sector by sector, through libcdio-paranoia or,
// without jitter correction, straight from the drive. A sector that cannot
// be read is passed on as silence and counted; a read never stalls.
class TrackReader
{
public:
    // Each sector's audio, 2352 bytes of 16-bit little-endian stereo.
    using SectorSink = std::function<platform::Status(const char *data, qsizetype size)>;
    using Progress = std::function<void(qint64 sectorsDone, qint64 sectorsTotal)>;

    // `driveName` ("d:") only names the drive in messages.
    TrackReader(_CdIo *disc, const QString &driveName);

    // Full paranoia with skipping after 20 retries (cd-paranoia's default),
    // or with jitter correction off plain reads, each sector tried until the
    // drive gives up on it. Fails when the drive cannot be read at all, when
    // the medium is gone part way through under full paranoia (a straight
    // read counts the sectors it no longer gets as unreadable), or when the
    // sink fails.
    platform::Result<ReadCounts> read(const platform::cdrom::TrackEntry &track, bool jitterCorrection,
                                      const SectorSink &sink, const Progress &progress);

private:
    _CdIo *m_disc;
    QString m_driveName;
};

} // namespace cdda

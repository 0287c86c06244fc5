#pragma once

#include "platform/cdrom.h"
#include "platform/result.h"

#include <functional>

namespace cdda {

// What paranoia reported while reading a track, counted in sectors.
struct ReadCounts
{
    qint64 corrected = 0;  // repaired: jitter, dropped or duplicated bytes, atoms
    qint64 unreadable = 0; // read errors and sectors skipped after all retries
};

// Reads one audio track through libcdio-paranoia, sector by sector.
class TrackReader
{
public:
    // Each sector's audio, 2352 bytes of 16-bit little-endian stereo.
    using SectorSink = std::function<platform::Status(const char *data, qsizetype size)>;
    using Progress = std::function<void(qint64 sectorsDone, qint64 sectorsTotal)>;

    // `driveName` ("d:") only names the drive in messages.
    TrackReader(_CdIo *disc, const QString &driveName);

    // Full paranoia with skipping after 20 retries (cd-paranoia's default),
    // or with jitter correction off no paranoia at all.
    platform::Result<ReadCounts> read(const platform::cdrom::TrackEntry &track, bool jitterCorrection,
                                      const SectorSink &sink, const Progress &progress);

private:
    _CdIo *m_disc;
    QString m_driveName;
};

} // namespace cdda

/*
 * Works out track steps, seek targets and bar values from a track list that it only reads. Tracks
 * are looked up by number, not by index, and a number that is not listed gives 0 or null.
 */
#include "tools/cdplayer/tracksteps.h"

#include <algorithm>

namespace cdplayer {

using platform::cdrom::kSectorsPerSecond;

namespace {

qsizetype indexOf(const QList<TrackEntry> &tracks, int number)
{
    for (qsizetype i = 0; i < tracks.size(); ++i) {
        if (tracks[i].number == number)
            return i;
    }
    return -1;
}

} // namespace

int previousTrack(const QList<TrackEntry> &tracks, int current, qint64 sectorInTrack)
{
    const qsizetype i = indexOf(tracks, current);
    if (i < 0)
        return 0;
    // The first track has nothing before it, so it restarts however early the step comes.
    if (sectorInTrack >= kRestartSectors || i == 0)
        return current;
    return tracks[i - 1].number;
}

int nextTrack(const QList<TrackEntry> &tracks, int current)
{
    const qsizetype i = indexOf(tracks, current);
    if (i < 0 || i + 1 >= tracks.size())
        return 0;
    return tracks[i + 1].number;
}

// The result points into the caller's list and lasts only as long as that list is unchanged.
const TrackEntry *findTrack(const QList<TrackEntry> &tracks, int number)
{
    const qsizetype i = indexOf(tracks, number);
    return i < 0 ? nullptr : &tracks[i];
}

const TrackEntry *trackAt(const QList<TrackEntry> &tracks, qint64 discSector)
{
    for (const TrackEntry &track : tracks) {
        // The end is exclusive, and a sector in a gap between tracks belongs to none.
        if (discSector >= track.firstSector && discSector < qint64(track.firstSector) + track.sectorCount)
            return &track;
    }
    return nullptr;
}

qint64 runEnd(const QList<TrackEntry> &tracks, int number)
{
    qsizetype i = indexOf(tracks, number);
    if (i < 0)
        return 0;
    qint64 end = qint64(tracks[i].firstSector) + tracks[i].sectorCount;
    // A gap or an empty track ends the run: tracks at 0 and 100, of 100 and 50 sectors, give 150.
    while (++i < tracks.size() && tracks[i].firstSector == end && tracks[i].sectorCount > 0)
        end += tracks[i].sectorCount;
    return end;
}

qint64 discPosition(const QList<TrackEntry> &tracks, int number, qint64 sectorInTrack)
{
    // Adds up track lengths, so gaps on the disc do not count.
    qint64 before = 0;
    for (const TrackEntry &track : tracks) {
        if (track.number == number)
            return before + sectorInTrack;
        before += track.sectorCount;
    }
    return 0;
}

qint64 discLength(const QList<TrackEntry> &tracks)
{
    qint64 total = 0;
    for (const TrackEntry &track : tracks)
        total += track.sectorCount;
    return total;
}

int barMaximum(qint64 trackSectors)
{
    // Counts to the last sector: 750 sectors at 75 a second give 9, not 10.
    return int(std::max<qint64>(0, trackSectors - 1) / kSectorsPerSecond);
}

int barValue(qint64 sectorInTrack)
{
    return int(std::max<qint64>(0, sectorInTrack) / kSectorsPerSecond);
}

qint64 sectorForBar(int value, qint64 trackSectors)
{
    if (trackSectors <= 0)
        return 0;
    // Keeps the seek inside the track.
    return std::clamp<qint64>(qint64(value) * kSectorsPerSecond, 0, trackSectors - 1);
}

} // namespace cdplayer

#pragma once

#include "platform/disc/cdrom.h"

#include <QList>

namespace cdplayer {

using platform::cdrom::TrackEntry;

// How far into a track "previous" goes back to the track's own start
// rather than to the track before: two seconds, as on a hi-fi player.
constexpr qint64 kRestartSectors = 2 * platform::cdrom::kSectorsPerSecond;

// The track "previous" goes to from `current` at `sectorInTrack`: the same
// track once it has played two seconds or more, else the one before it (the
// first track stays on itself). 0 when `current` is not among the tracks.
int previousTrack(const QList<TrackEntry> &tracks, int current, qint64 sectorInTrack);

// The track after `current`; 0 at the last one or when `current` is not there.
int nextTrack(const QList<TrackEntry> &tracks, int current);

// The track of that number, or null.
const TrackEntry *findTrack(const QList<TrackEntry> &tracks, int number);

// The track that holds a disc sector, or null.
const TrackEntry *trackAt(const QList<TrackEntry> &tracks, qint64 discSector);

// The end (one past the last sector) of the run of tracks that follow each
// other without a gap from `number` on: where playing from that track
// must stop because a data track, a gap or the end of the disc comes.
qint64 runEnd(const QList<TrackEntry> &tracks, int number);

// Sectors of the tracks before `number` plus `sectorInTrack`: the time
// into the disc's audio.
qint64 discPosition(const QList<TrackEntry> &tracks, int number, qint64 sectorInTrack);
qint64 discLength(const QList<TrackEntry> &tracks);

// The position bar counts whole seconds of the track.
int barMaximum(qint64 trackSectors);
int barValue(qint64 sectorInTrack);
// The sector a bar value seeks to: that second, within the track.
qint64 sectorForBar(int value, qint64 trackSectors);

} // namespace cdplayer

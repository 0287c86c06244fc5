#pragma once

#include "platform/disc/cdrom.h"
#include "platform/system/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// Synthetic BIN/CUE disc images for tests and the demo. The audio of every
// track is a pure function of its track number and position, so a test can
// compute the PCM any rip of any track must give without reading the image.
namespace cdimage {

using platform::cdrom::kSectorBytes;
using platform::cdrom::kSectorsPerSecond;
constexpr int kFramesPerSector = 588;  // stereo sample frames in an audio sector
constexpr int kMaxTracks = 99;
constexpr int kMinDataSectors = 18;    // room for the volume descriptors at 16 and 17

enum class TrackKind { Audio, Data };

struct TrackSpec
{
    TrackKind kind = TrackKind::Audio;
    qint64 sectors = 0;
};

struct ImageSpec
{
    QList<TrackSpec> tracks; // in disc order; track numbers count from 1
    QString title;           // disc title, written as TITLE (CD-TEXT) into the CUE sheet
    QString volumeLabel;     // ISO 9660 volume name of the data tracks
};

// Sector count of a length given as seconds ("5", "2.5") or as
// minutes:seconds:frames ("3:05:12", 75 frames to a second).
platform::Result<qint64> parseLength(const QString &text);

// One sample of a track's audio: a sine whose pitch depends on the track and
// the channel, plus noise seeded by track, channel and position, so no two
// tracks, channels or sectors are alike.
qint16 sample(int track, qint64 frame, int channel);

// The audio of `count` sectors of a track from `firstSector` (counted from
// the track's start) as a rip gives it: 16-bit little-endian stereo.
QByteArray audioSectors(int track, qint64 firstSector, qint64 count);
void fillAudio(int track, qint64 firstSector, qint64 count, char *out);

// A raw mode 1 sector of a data track: sync, header, 2048 bytes of user data
// (the ISO 9660 volume descriptors at 16 and 17, zeros elsewhere); EDC and
// ECC are left zero, as no image reader checks them.
QByteArray dataSector(qint64 discSector, qint64 sectorInTrack, qint64 trackSectors, const QString &volumeLabel);

// True when the text may stand as a quoted string in a CUE sheet: no double
// quote (it would end the string), no backslash (readers differ on it), no
// control character or other character that does not show.
bool fitsCueString(QStringView text);

// Why the image cannot be written as given, or empty when it can.
QString specProblem(const ImageSpec &spec);

// First sector of track `number` (from 1) on the disc.
qint64 trackStart(const ImageSpec &spec, int number);

// The CUE sheet of the image whose data file is `binName`.
QString cueText(const QString &binName, const ImageSpec &spec);

// The data file that goes with a CUE sheet: name.cue -> name.bin.
QString binPathFor(const QString &cuePath);

// Writes the CUE sheet and its .bin beside it, each complete or not at all.
platform::Status writeImage(const QString &cuePath, const ImageSpec &spec);

} // namespace cdimage

#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>

struct _CdIo; // libcdio's disc handle (CdIo_t)

namespace platform::cdrom {

constexpr int kSectorBytes = 2352;    // one raw sector: 588 stereo 16-bit sample frames
constexpr int kSectorsPerSecond = 75; // sectors, or "frames" of a disc position

// "mm:ss:ff" of a sector count, as CD tools and CUE sheets write positions
// and lengths.
QString msfText(qint64 sectors);

// What a CD-ROM drive holds, read from the table of contents of the disc in a
// device (/dev/sr0) or of a disc image (.cue, .toc, .nrg). No disc, no such
// device or an unreadable image read as an empty drive; nothing here blocks
// longer than the device's own answer. The image files themselves (their
// kinds, the files they name, the checks made before libcdio reads them)
// are discimage.h's.

// Numbers of the audio tracks, in order; empty when there are none.
QList<int> audioTracks(const QString &target);

// The label to show beside the drive letter: the disc's own label, "Audio CD"
// for an audio disc without one, or empty when there is no disc.
QString discLabel(const QString &target);

// A disc's label (an ISO volume name, a CD-TEXT title) as it may stand in
// a drive list and, quoted, in a settings line: a double quote becomes a
// single one, a control character or line break a blank, any other
// character that does not show (a direction mark) is dropped; blanks are
// trimmed and runs of them made one.
QString cleanLabel(QStringView label);

// Optical drives present on this machine (/dev/sr0 ...).
QStringList presentOpticalDevices();

// One entry of a disc's table of contents.
struct TrackEntry
{
    int number = 0;
    int firstSector = 0; // logical sector number of the track's start
    int sectorCount = 0; // sectors up to the next track's start (on a CD Extra, the
                         // last audio track's up to the end of the audio session);
                         // 0 for a track that starts past the end of the disc, as
                         // in an image file cut short
    bool audio = false;
    int channels = 2;    // of an audio track: 2, or 4 on the rare four-channel discs
    bool preEmphasis = false;

    bool operator==(const TrackEntry &) const = default;
};

struct DiscCloser
{
    // The files of a disc image, opened here and read by libcdio through
    // names that lead to them alone: they stay open as long as the disc.
    std::shared_ptr<const void> imageFiles;
    void operator()(_CdIo *disc) const;
};
using Disc = std::unique_ptr<_CdIo, DiscCloser>;

// Opens the disc of a device or an image with libcdio: an image through the
// driver of its kind (.cue BIN/CUE, .toc cdrdao, .nrg Nero), anything else
// as a device. Null when it cannot be opened, and for an image that is, or
// names, anything but ordinary files (a pipe would block the opening for
// good). Every file of an image is opened and checked here (the checks of
// discimage.h), and libcdio reads those very files whatever happens to
// their names meanwhile: it is given only /proc/self/fd/N names and links
// to them in a private folder (0700) of our own. libcdio's own log output
// is silenced from the first call on.
// Safe to call from several threads: one sheet is parsed at a time.
Disc openDisc(const QString &target);

// For tests: runs in openDisc once every file of an image has been opened
// and checked, just before libcdio opens it, on the opening's thread (a
// hook that blocks stands in for a drive that does not answer). Empty for
// none.
void setBeforeImageOpensHook(std::function<void()> hook);

// The tracks of the disc, in order; empty when there is no readable disc.
QList<TrackEntry> tableOfContents(const QString &target);
QList<TrackEntry> tableOfContents(_CdIo *disc);

// True for an audio track of a TOC image whose first sector lies past the
// end of its data file, so that none of its sectors is there: a TOC gives
// every track's start and length in its file, whatever the file holds, and
// the table of contents counts them all the same. Reads the track's first
// sector twice, so only a rip and its checks ask.
bool startsPastEndOfDataFile(_CdIo *disc, const TrackEntry &track);

} // namespace platform::cdrom

#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace platform::cdrom {

// What a CD-ROM drive holds, read from the table of contents of the disc in a
// device (/dev/sr0) or of a disc image (.cue, .toc, .nrg). No disc, no such
// device or an unreadable image read as an empty drive; nothing here blocks
// longer than the device's own answer.

// Numbers of the audio tracks, in order; empty when there are none.
QList<int> audioTracks(const QString &target);

// The label to show beside the drive letter: the disc's own label, "Audio CD"
// for an audio disc without one, or empty when there is no disc.
QString discLabel(const QString &target);

// Optical drives present on this machine (/dev/sr0 ...).
QStringList presentOpticalDevices();

// True for a file name with a disc-image ending (.cue, .toc, .nrg).
bool isDiscImageName(const QString &path);

} // namespace platform::cdrom

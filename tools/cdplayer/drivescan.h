#pragma once

#include <QChar>
#include <QList>
#include <QString>

namespace cdplayer {

// A CD-ROM drive as the drive list shows it.
struct DriveChoice
{
    QChar letter;
    QString target; // the device or disc image
    QString text;   // "d: [Audio CD]"

    bool operator==(const DriveChoice &) const = default;
};

struct DriveScan
{
    QList<DriveChoice> drives;
    QString problem; // why there is none, for the status line
};

// The CD-ROM drives of the platform home's drive table, each with the label
// of its disc. It opens every drive's disc, so it runs off the window's
// thread; but for the one playing, whose disc a read beside the player's
// could hold up, the drive of its target keeps the text it has.
DriveScan scanDrives(const DriveChoice &playing = {});

// True when the two lists name the same drives and targets: a label that
// changed alone is no change of drives.
bool sameDrives(const QList<DriveChoice> &a, const QList<DriveChoice> &b);

} // namespace cdplayer

#pragma once

#include "tools/cdplayer/player.h"

#include <QChar>
#include <QString>

namespace cdplayer {

// What the window's status line shows, and why: the drive table's problem,
// the chosen drive's disc's, or a notice of what happened (a read error, a
// lost sound server, an eject that failed, a drive asked for that is not
// there). The drive table's problem stands above the disc's; a notice stays
// until Play, another drive chosen or a problem of the disc.
struct StatusLine
{
    enum class Kind { None, Drives, Disc, Notice };
    Kind kind = Kind::None;
    QString text;

    static StatusLine notice(const QString &text);
    bool operator==(const StatusLine &) const = default;
};

// The line once the drive table has been read: its problem, while it has no
// CD-ROM drive; a problem of the table that is mended clears.
StatusLine afterDriveTable(const StatusLine &shown, const QString &problem);
// The line once the disc of the chosen drive (its letter) has been read.
StatusLine afterDisc(const StatusLine &shown, QChar drive, Player::DiscStatus status, const QString &missingDataFile);
// Play pressed: a notice has been read by then.
StatusLine afterPlay(const StatusLine &shown);

} // namespace cdplayer

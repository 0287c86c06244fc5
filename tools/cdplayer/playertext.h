#pragma once

#include <QChar>
#include <QString>

namespace cdplayer {

// "m:ss" of a sector count (75 a second), whole seconds cut off:
// "0:05", "4:10", "74:33".
QString timeText(qint64 sectors);

// "d:" of a drive letter.
QString driveText(QChar letter);

// The window's status line for each thing that can be wrong.
QString noDriveText(const QString &dosdevicesDir);
QString noSuchDriveText(QChar drive); // asked for at start
// A disc image whose data file is missing names that file.
QString noDiscText(QChar drive, const QString &missingDataFile = {});
QString noAudioText(QChar drive);
QString readErrorText(QChar drive, int track, qint64 sectorInTrack);
QString ejectErrorText(QChar drive, const QString &reason);

} // namespace cdplayer

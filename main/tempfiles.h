#pragma once

#include "main/tracklist.h"
#include "platform/result.h"

#include <QString>

// The temporary settings file ripstemp.cfg and the names of the files a job
// keeps in the temporary folder.

struct TempSettings
{
    QString folder;         // DOS folder as typed in setup; may be empty or end in a backslash
    qint16 skipCdCheck = 0; // 1: the main program never looks for a CD
};

// Line 1 (and, for the settings, line 2) of ripstemp.cfg in the start-up folder.
platform::Result<QString> readTempFolder();
platform::Result<TempSettings> readTempSettings();

// The largest number of temporary WAV files a job makes: one per entry of
// the track list.
inline constexpr int kMaxTempWavs = kTrackListEntries;

// <folder>\<name>, with one backslash also after a folder ending in one; an
// empty folder gives \<name>, the root of the current drive.
QString tempFileName(const QString &folder, const QString &name);
// <folder>\tmpfil<k>.wav
QString tempWavName(const QString &folder, int k);

// Deletes tmpfil1.wav to tmpfil30.wav where they exist in the folder; other
// files stay. Fails, naming the files, when one that exists cannot be deleted.
platform::Status sweepTempWavs(const QString &folder);

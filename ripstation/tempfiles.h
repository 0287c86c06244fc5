#pragma once

#include "platform/system/folderlock.h"
#include "platform/system/result.h"
#include "ripstation/tracklist.h"

#include <QString>

// The names of the files a job keeps in the temporary folder and of the MP3
// files it makes, and the sweep of its temporary WAV files.

// The largest number of temporary WAV files a job makes: one per entry of
// the track list.
inline constexpr int kMaxTempWavs = kTrackListEntries;

// <folder>\<name>, with one backslash also after a folder ending in one; an
// empty folder gives \<name>, the root of the current drive.
QString tempFileName(const QString &folder, const QString &name);
// <folder>\tmpfil<k>.wav
QString tempWavName(const QString &folder, int k);
// <mp3path>\track<track>.mp3
QString mp3FileName(const QString &mp3Folder, int track);

// Deletes tmpfil1.wav to tmpfil30.wav where they exist in the folder; other
// files stay. Fails, naming the files, when one that exists cannot be deleted.
platform::Status sweepTempWavs(const QString &folder);
// The same in the temporary folder that ripstemp.cfg names, read afresh;
// a folder that a job holds (another window's, waiting in its edit pause,
// say) is left alone: its files are that job's.
platform::Status sweepTempFolder();

// Whether a job can keep its files in the folder: it exists, this user may
// write in it and nobody else can change its entries (platform/
// privatefolder.h). Fails with a message naming the folder and the fault.
platform::Status checkTempFolder(const QString &folder);

// Takes the folder for one job: it must be named in full (a drive letter
// and the path from the root) and pass checkTempFolder, and no other job
// may hold it. The job keeps its files there for as long as it holds the
// lock; one killed loses it, so the sweeps clean up after it.
platform::Result<platform::FolderLock> takeTempFolder(const QString &folder);

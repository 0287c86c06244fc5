#pragma once

#include <QString>

struct ConfigRecord;

// The command lines the main program launches, built from the settings as
// plain text: folder texts as stored, numbers in plain decimal, every option
// piece beginning with one blank. A folder and the name after it are joined
// with one backslash, also after a drive root such as c:\.

// A folder or file name as it stands in a command line: between double
// quotes when it holds a blank or a tab, since the console's command
// processor splits a line at those; exactly as given otherwise.
QString commandLineName(const QString &name);

// <cddapath>\cdda, quoted when it holds a blank.
QString cddaProgram(const QString &cddaFolder);

// What Track Info launches for one CD track: <cddapath>\cdda /T <track> /W /O /U.
QString trackInfoCommand(const QString &cddaFolder, int track);

// The rip stage's options, in this order: " /NJC" without jitter
// correction; " /M" for the IDE driver, " /95ATAPI" for the Windows 95
// ATAPI driver, or " /ID <cdnum>" for the SCSI driver with a device number
// other than 0, the number as read (2.5 stays 2.5).
QString cddaOptions(const ConfigRecord &config);

// The rip stage's line for one track, ripped into tmpfil<k>.wav:
// <cddapath>\cdda /T <track> /W /O /F <temp>\tmpfil<k>.wav<options>
QString cddaBatchLine(const QString &cddaFolder, int track, const QString &tempFolder, int k,
                      const QString &options);
// What the main window shows of it: the same without <cddapath>\ in front.
QString cddaDisplayLine(int track, const QString &tempFolder, int k, const QString &options);

// The encode stage's options, in this order: " -br <rate>" for a bitrate
// code other than 8 (L3ENC's own default) that a button has; " -dm" for
// mono; " -hq" for high quality; " -crc" for CRC checking.
QString l3encOptions(const ConfigRecord &config);

// The encode stage's line for one track: L3ENC by its bare name, found in
// the L3ENC folder, which is current for the run:
// l3enc <temp>\tmpfil<k>.wav <mp3path>\track<track>.mp3<options>
QString l3encBatchLine(const QString &tempFolder, int k, const QString &mp3Folder, int track,
                       const QString &options);

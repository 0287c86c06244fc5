#pragma once

#include "platform/system/result.h"

#include <QString>
#include <QStringList>

// The command line of cdda.exe, in the DOS form the batch files write:
//   cdda /T n [/W] [/O] [/F file] [/U] [/NJC] [/M | /95ATAPI | /ID n]
// Switches in any case, each value as the next argument.
namespace cdda {

enum class DriverPath {
    Aspi,     // the default: the SCSI (ASPI) path, where /ID picks the device
    Mscdex,   // /M
    Atapi95,  // /95ATAPI
};

struct CddaOptions
{
    bool help = false;          // --help or /?
    int track = 0;              // /T n, 1 to 99
    bool wave = false;          // /W: a RIFF WAVE file, else raw PCM
    bool overwrite = false;     // /O
    QString outputFile;         // /F file, as typed; empty: the default name
    bool info = false;          // /U: print the track's details, rip nothing
    bool jitterCorrection = true; // off with /NJC
    DriverPath driver = DriverPath::Aspi;
    int deviceNumber = 0;       // /ID n: the n-th CD-ROM drive; 0: the first
};

// The options, or a one-line message naming what is wrong.
platform::Result<CddaOptions> parseCddaOptions(const QStringList &arguments);

// The text --help and /? print.
QString cddaHelpText();

} // namespace cdda

#pragma once

// How a launcher and the console's command processor (kCommandProcessorFile)
// speak to each other: the processor's arguments, which the console builds
// (processorArguments) and command.com reads back into the same ProcessorCall,
// and the variables both sides read. How each line of a batch file ended
// comes back in a file of the launcher's, in the format of
// platform/dos/linestatus.h.

#include "platform/dos/toolfiles.h"
#include "platform/system/result.h"

#include <QString>
#include <QStringList>

namespace platform {

// The processor's options, each followed by its value, in the order the
// console writes them.
inline constexpr char kHoldLockOption[] = "--hold-lock";     // a file to lock for the processor's whole life
inline constexpr char kLineStatusOption[] = "--line-status"; // a file to append how each batch line ended to
inline constexpr char kCdDriveOption[] = "--cd-drive";       // "e:", handed on in kCdDriveVariable
inline constexpr char kFolderOption[] = "--folder";          // the host folder to make current first
inline constexpr char kTitleOption[] = "--title";            // the terminal window's title
// After the options: kEndOfOptions and the batch file, or kCommandLineSwitch
// (in either case) and the one command line.
inline constexpr char kEndOfOptions[] = "--";
inline constexpr char kCommandLineSwitch[] = "/C";

// The variable in which the processor hands its programs the CD-ROM drive
// of the run; cdda reads its default device there.
inline constexpr char kCdDriveVariable[] = "RIPSTATION_CD_DRIVE";

// The variable that, set to kWindowlessValue, runs consoles without a
// window: the launcher starts the processor as its own child, and the
// processor ends at the end of the batch instead of waiting for Enter.
inline constexpr char kConsoleVariable[] = "RIPSTATION_CONSOLE";
inline constexpr char kWindowlessValue[] = "none";

// True when kConsoleVariable is kWindowlessValue.
bool consoleIsWindowless();

// A CD-ROM drive as the processor takes it: a drive letter and colon, in
// either case ("e:", "E:"), given back in lower case; anything else is
// refused with a message naming it.
Result<QString> cdDriveName(const QString &text);

// What a launcher asks of the processor. An empty text leaves its option out.
struct ProcessorCall
{
    QString lockFile;       // held while it runs; its process id is written into it
    QString lineStatusFile; // how each batch line ended
    QString cdDrive;        // the CD-ROM drive of the run
    QString folder;         // host folder
    QString title;
    bool commandLine = false;
    QString text; // commandLine: the one line; otherwise the batch file's DOS or host path

    friend bool operator==(const ProcessorCall &, const ProcessorCall &) = default;
};

// The processor's arguments for the call (after its program): the options
// in the order above, then "/C" and the line, or "--" and the batch file.
QStringList processorArguments(const ProcessorCall &call);

} // namespace platform

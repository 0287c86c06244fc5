#pragma once

#include "platform/dos/consoleprotocol.h"

#include <QByteArray>
#include <QList>
#include <QString>

// command.com's arguments, read back into the call its launcher made
// (platform/dos/consoleprotocol.h): the options, then a batch file or /C and
// one command line.
struct ProcessorArguments
{
    enum class Outcome {
        Run,     // call says what to run
        Help,    // --help, -h or /?: show the usage and run nothing
        Refused, // error says what is wrong with the arguments
    };
    Outcome outcome = Outcome::Run;
    platform::ProcessorCall call; // the CD-ROM drive checked and in lower case
    // The folder and the /C line as given, byte for byte: call holds them
    // as text, but a name or a line that is not UTF-8 must reach chdir and
    // the programs unchanged (a folder so named is refused once entered).
    QByteArray folder;
    QByteArray line; // after /C, its arguments joined with blanks
    QString shownBatchFile; // the batch file as given, shown visibly, for messages
    QString error;
};

// Reads the arguments after the program name, as argv holds them.
ProcessorArguments parseProcessorArguments(const QList<QByteArray> &arguments);

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QMap>

// How each line of a batch file ended, as the command processor records it
// for the program that launched the console: one text line per batch line
// run, "<line number> <how it ended>", written as soon as the line has ended,
// so that a console closed halfway still tells about the lines before.
// Lines that were never run (the batch was stopped first) have no record.
namespace platform {

struct LineStatus
{
    enum Kind {
        Exited,     // the program ran; exitStatus is its status (128 + n for signal n)
        NotFound,   // no program of that name
        NotStarted, // found, but it could not be started
        Refused,    // the line was not run (it holds a NUL character)
    };
    Kind kind = Exited;
    int exitStatus = 0;

    bool succeeded() const { return kind == Exited && exitStatus == 0; }
    friend bool operator==(const LineStatus &, const LineStatus &) = default;
};

// The record of one line, with its line end.
QByteArray lineStatusRecord(qsizetype lineNumber, const LineStatus &status);

// The records read back, by line number. A record that does not parse, is
// cut short (no line end) or names a line twice is left out: nothing is
// guessed.
QMap<qsizetype, LineStatus> parseLineStatuses(QByteArrayView records);

} // namespace platform

#pragma once

#include <QString>

// The command lines the main program launches, built from the settings as
// plain text: folder texts as stored, numbers in plain decimal, every option
// piece beginning with one blank.

// A folder or file name as it stands in a command line: between double
// quotes when it holds a blank or a tab, since the console's command
// processor splits a line at those; exactly as given otherwise.
QString commandLineName(const QString &name);

// <cddapath>\cdda, quoted when it holds a blank; one backslash after a drive
// root such as c:\.
QString cddaProgram(const QString &cddaFolder);

// What Track Info launches for one CD track: <cddapath>\cdda /T <track> /W /O /U.
QString trackInfoCommand(const QString &cddaFolder, int track);

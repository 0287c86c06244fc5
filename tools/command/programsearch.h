#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Finding the program a batch line names, as DOS did, over the host file
// system:
// - a name with a folder in it (c:\cdda\cdda, ..\bin\tool, /usr/bin/env) is
//   looked for in that folder only; DOS paths go through the drive table, a
//   path beginning with / is a host path;
// - a bare name (l3enc) is looked for in the current folder, then in each
//   folder of $PATH.
// In each place the name is tried with .com, .exe and .bat in turn, or, when
// it already ends in one of them, as it is. A name without one of these
// extensions is, as a last resort, also tried exactly as written, but only
// on $PATH or in the folder it names, never in the current folder: so host
// programs such as sleep are found, while a stray extensionless file in the
// temporary folder is not taken for a program. Names match as DOS names do
// (platform/dos/dospath.h): without regard to case, and never a hidden file;
// only executable ordinary files count (a .bat need only be readable).

struct FoundProgram
{
    QString hostPath;
    bool isBatch = false;
};

// True when the name carries a folder or a drive: \ or / in it, or "x:" first.
bool namesAFolder(const QString &name);

// The file names to try in one place, in order.
QStringList candidateNames(const QString &name);

// The name itself when it may be tried as written (no .com, .exe, .bat).
std::optional<QString> lastResortName(const QString &name);

// The folders of a $PATH value, in order, without empty entries.
QStringList pathFolders(const QString &pathVariable);

// The program the name stands for, searched from the host folder as the
// current folder and the given $PATH.
std::optional<FoundProgram> findProgram(const QString &name, const QString &hostCurrentFolder,
                                        const QString &pathVariable);

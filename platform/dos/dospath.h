#pragma once

#include "platform/dos/drives.h"
#include "platform/system/result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The DOS-path module: DOS paths over the host file system, both ways, and
// the rules for the names in them.
//
// Case: a DOS name stands for the host entry of exactly that name, or else
// for the first (in name order) that differs from it only in case.
//
// Hidden names: a host name that begins with a dot is hidden, as the host's
// own tools hide it; the file writers' temporary names (.name.XXXXXX) are
// hidden for that reason. A look-up (does a file exist, the first file that
// matches a name or wildcard, the program a batch line names) never sees a
// hidden file, whatever the case. Resolving a path is no look-up: a path may
// pass through a hidden folder or end in a hidden name (z:\home\me\.config),
// so that every host path on a drive maps to a DOS path and back.
//
// Names that cannot stand in a DOS path or a settings line: a backslash, a
// double quote or a control character in the name, or a host name that is
// not UTF-8 text (decoded, its bytes would be lost). Such a name is refused
// with a message that names it, never mangled; entries of a folder whose
// names are not UTF-8 are matched by no DOS name.

namespace platform {

// A path cut at its last '\' or '/': "c:\temp\x.wav" gives "c:\temp" and
// "x.wav". A separator that is the root stays with the folder ("c:\x" gives
// "c:\", "\x" gives "\", "/x" gives "/"); a drive without one keeps its
// colon ("c:x" gives "c:"); a bare name has an empty folder.
struct DosPathSplit
{
    QString folder;
    QString name; // empty when the path ends in a separator
};
DosPathSplit splitLastName(const QString &path);

// Which entries of a host folder a DOS name may stand for.
enum class EntryFilter {
    AnyEntry,     // resolving a path: folders, files, devices, hidden names too
    VisibleFiles, // look-ups: ordinary files (or links to them), not hidden
};

// The entry of the host folder that the DOS name stands for (see Case and
// Hidden names above), or nothing when none does.
std::optional<QString> matchNameInFolder(const QString &hostFolder, const QString &name, EntryFilter filter);

// The entries that the names stand for, in the order of the names, one for
// each name found; the folder is listed at most once.
QStringList matchNamesInFolder(const QString &hostFolder, const QStringList &names, EntryFilter filter);

// The entries of the host folder that match a DOS pattern, in name order.
QStringList matchPatternInFolder(const QString &hostFolder, const QString &pattern, EntryFilter filter);

// True when the name matches the DOS pattern: '*' any run of characters,
// '?' any one, case ignored; as in DOS, a name without an extension has an
// empty one ("*.*" and "readme.*" match "readme").
bool matchesDosPattern(const QString &name, const QString &pattern);

// Full DOS path (see isFullDosPath) -> host path. The drive letter goes
// through the drive table; each name is matched as stated above; names that
// do not exist (a file about to be written) are kept as given. "." and ".."
// are resolved and never climb above the drive's root. '/' separates names
// as '\' does. A path that is not full is refused: only the current folder
// completes it (toHostPath in currentfolder.h takes any DOS path).
Result<QString> fullDosPathToHost(const QString &fullPath, const DriveTable &table);

// Host path -> DOS path: the fixed-disk drive whose folder is the longest
// prefix of the path, then the rest joined with backslashes. A drive root is
// written "c:\", any other folder without a trailing backslash. A name that
// cannot stand in a DOS path is refused.
Result<QString> toDosPath(const QString &hostPath);
Result<QString> toDosPath(const QString &hostPath, const DriveTable &table);
// The same on the given drive; a failure when the path lies outside it.
Result<QString> toDosPathOn(const QString &hostPath, const Drive &drive);

// The refusal of the first name in a file name argument of a tool that
// cannot stand in a DOS path, in a host absolute path ("/tmp/x.wav") as in
// a DOS path; empty when every name can stand (resolveFileArgument in
// currentfolder.h refuses such an argument).
QString unfitNameInArgument(const QString &argument);
// The longest argument a tool takes: no file name or switch is longer than
// the longest path the host allows (PATH_MAX).
inline constexpr qsizetype kMaxArgumentBytes = 4096;

// The arguments of a tool (argv after the program's name) as text. A file
// name or a switch that is not UTF-8 text cannot be decoded without losing
// its bytes, so it is refused with a message that names it rather than
// looked up garbled. A longer argument than the above is refused with a
// message that quotes only its start, so that no message grows with it.
Result<QStringList> programArguments(int argc, const char *const argv[]);
// One such argument.
Result<QString> argumentText(QByteArrayView argument);

// Why a host file name cannot stand in a DOS path (backslash, double quote,
// control character), or an empty string when it can.
QString unfitNameReason(const QString &name);
// The refusal of such a name found in the path (a folder that holds it), in
// the words every refusal of a name uses; empty when the name can stand.
QString unfitNameMessage(const QString &name, const QString &path);

// True for a path that names its drive letter and starts at the drive's
// root ("c:\temp", "d:/"): it means the same whatever folder is current.
bool isFullDosPath(const QString &path);

// Joins a DOS folder and a name with one backslash, also when the folder
// already ends in one (a drive root such as c:\).
QString joinDos(const QString &folder, const QString &name);

} // namespace platform

#pragma once

#include "platform/dos/drives.h"
#include "platform/system/result.h"

#include <QList>
#include <QString>

#include <functional>

namespace platform {

// A folder as a DOS folder list shows it: the drive's root, each folder on
// the way down, the folder itself, then the folders inside it, one line
// each. Reading it reads the drive table given, the folder and, for a
// CD-ROM drive, the disc's table of contents.

struct FolderLine
{
    enum class Kind {
        Above,   // the root or a folder on the way down (an open folder)
        Current, // the folder itself (an open folder)
        Inside,  // a folder inside it (a closed folder)
    };
    Kind kind = Kind::Inside;
    int depth = 0;     // 0 for the root; the folders inside lie one below the current one
    QString name;      // "c:\" for the root, else the host name, shown visibly
    QString dosFolder; // the folder the line opens; empty when it cannot be opened
    QString refusal;   // why it cannot: its name cannot stand in a DOS path or a settings line
};

struct FolderTree
{
    QString folder; // DOS form with the host's names: "c:\cdda", "c:\" for a root
    QList<FolderLine> lines;
    // Where the folders inside are listed from; empty on a CD-ROM drive,
    // whose root holds none.
    QString hostFolder;
    int currentLine() const; // the index of the Current line
};

// The tree of a DOS folder ("c:\cdda", "C:\CDDA", "c:\cdda\..", "\x" on the
// current drive). Refused with a message naming the folder when it does not
// exist, is no folder, cannot be read, has a name in it that cannot stand
// in a DOS path, or lies on a CD-ROM drive that holds no disc (a CD-ROM
// drive's only folder is its root).
Result<FolderTree> readFolderTree(const QString &dosFolder, const DriveTable &table);

// The same checks and the lines down to the folder itself, without the
// folders inside: quick, however many the folder holds, as it lists
// nothing (a name in another case than the host's lists the folder above
// it, to match the name).
Result<FolderTree> readFolderPath(const QString &dosFolder, const DriveTable &table);

// The Inside lines of a tree that readFolderPath gave, in name order, case
// ignored. Refused with readFolderTree's message when the folder has gone
// or become unreadable since, also while it was being listed. Safe on any
// thread.
Result<QList<FolderLine>> readFoldersInside(const FolderTree &path);

// Runs on the listing's thread just before a folder is listed for its
// folders inside (a hook that blocks or removes the folder stands in for a
// slow disk or a folder that goes). Empty for none.
void setBeforeFoldersListedHook(std::function<void(const QString &hostFolder)> hook);

// The folder the lists start on: the current folder, or, when that lies on
// no drive or cannot be used, the root of the first fixed disk.
Result<QString> startingFolder(const DriveTable &table);

} // namespace platform

#pragma once

#include "platform/dos/drives.h"

#include <QString>

// Where a DOS folder lies on Linux, for the messages that send the user to
// one: the message names the DOS folder ("Go to c:\windows\temp to edit
// the WAVs."), a second line names the host folder, in the form the user
// types it in a terminal or a file manager's location bar.
namespace platform {

// A host path as the user types it: "~/..." when it lies in the home
// folder ("~" for the home folder itself), else as it is; shown visibly.
QString pathForUser(const QString &hostPath, const QString &homeFolder);

// The second line for a DOS folder: "(that is
// ~/.local/share/ripstation/drive_c/windows/temp)". Empty when the DOS
// folder is no host folder that exists: a drive without a link, a folder
// that is not there, a file.
QString hostFolderLine(const QString &dosFolder, const DriveTable &table, const QString &homeFolder);

// The second line for a host folder that a file was written into: "(in
// ~/.local/share/ripstation/drive_c/ripstatn)".
QString inFolderLine(const QString &hostFolder, const QString &homeFolder);

// The message with that line under it, through the drive table of the
// platform home and the user's home folder ($HOME); the message alone when
// there is no line.
QString withHostFolder(const QString &message, const QString &dosFolder);

} // namespace platform

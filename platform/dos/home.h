#pragma once

#include "platform/system/result.h"

#include <QString>

namespace platform {

// The platform home holds dosdevices/, one symbolic link per DOS drive
// (c: -> drive_c, z: -> /, d: -> /dev/sr0 ...), in the way Wine does.
// $RIPSTATION_HOME, else $XDG_DATA_HOME/ripstation, else ~/.local/share/ripstation.
QString homePath();

// Creates the home when it is missing: drive_c with windows/temp and the
// tools, c:, z: and one CD-ROM letter from d: on for each optical drive
// present. An existing home is left as the user arranged it; only missing
// tool links in drive_c are renewed. Returns the home's path. Each program
// calls it once, at start; nothing else creates the home.
Result<QString> ensureHome();

// The folder that holds cdda.exe, l3enc.exe and command.com: the running
// program's own folder when they are there, else the installed tools folder.
QString toolsDir();

} // namespace platform

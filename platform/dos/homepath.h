#pragma once

#include <QString>

namespace platform {

// Where the platform home is, which ensureHome (platform/dos/home.h) lays
// out: $RIPSTATION_HOME, else $XDG_DATA_HOME/ripstation, else
// ~/.local/share/ripstation.
QString homePath();

// The drive table in it, <home>/dosdevices: one symbolic link per DOS drive
// (c: -> drive_c, z: -> /, d: -> /dev/sr0 ...), in the way Wine does.
QString dosdevicesPath();

} // namespace platform

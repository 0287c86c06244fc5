#pragma once

#include "platform/system/result.h"

#include <QString>

namespace platform {

// Creates the platform home (homePath(), platform/dos/homepath.h) when it is
// missing: drive_c with windows/temp and the tools, c:, z: and one CD-ROM
// letter from d: on for each optical drive present. An existing home is left
// as the user arranged it; only missing tool links in drive_c are renewed.
// Returns the home's path. Each program calls it once, at start; nothing
// else creates the home.
Result<QString> ensureHome();

} // namespace platform

#pragma once

#include <QString>

namespace platform {

// The system's own words for an error number (errno), as a message shows
// them after a colon: "No such file or directory".
QString systemError(int error);

} // namespace platform

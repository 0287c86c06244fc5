#pragma once

#include <QLatin1StringView>
#include <QString>

namespace platform {

// The tools the platform provides, by their file names in the tools folder:
// the console's command processor, the ripper and the encoder. The home
// links the ripper and the encoder into drive_c under the same names.
inline constexpr char kCommandProcessorFile[] = "command.com";
inline constexpr char kCddaFile[] = "cdda.exe";
inline constexpr char kL3encFile[] = "l3enc.exe";

// The folder that holds them: the running program's own folder when they are
// there (a build tree), else the installed tools folder.
QString toolsDir();

// A tool's host path in that folder.
QString toolPath(QLatin1StringView file);

} // namespace platform

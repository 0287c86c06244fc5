#pragma once

#include "platform/system/result.h"

#include <QString>
#include <QStringList>

namespace platform {

// Starts a program of the host (found on the search path) on its own, in
// its own window if it opens one, and returns at once without waiting.
Status launchDetached(const QString &program, const QStringList &arguments = {});

// Starts the program file on its own, with standard input from /dev/null, in
// the host folder (empty: ours), and returns at once; fails with the reason
// only, for the caller's message.
Status startDetached(const QString &programPath, const QStringList &arguments, const QString &workingDir = {});

} // namespace platform

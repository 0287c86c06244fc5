#pragma once

#include "platform/result.h"

#include <QString>
#include <QStringList>

namespace platform {

// Starts a program of the host (found on the search path) on its own, in
// its own window if it opens one, and returns at once without waiting.
Status launchDetached(const QString &program, const QStringList &arguments = {});

} // namespace platform

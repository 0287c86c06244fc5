#include "platform/dos/homepath.h"

#include <QDir>

namespace platform {

QString homePath()
{
    const QString explicitHome = qEnvironmentVariable("RIPSTATION_HOME");
    if (!explicitHome.isEmpty())
        return QDir::cleanPath(QDir(explicitHome).absolutePath());
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(dataHome + QStringLiteral("/ripstation"));
}

QString dosdevicesPath()
{
    return homePath() + QStringLiteral("/dosdevices");
}

} // namespace platform

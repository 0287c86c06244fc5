#include "platform/dos/toolfiles.h"

#include <QFileInfo>

namespace platform {

namespace {

// The folder of the running program, without needing a QCoreApplication.
QString programDir()
{
    return QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget()).absolutePath();
}

} // namespace

QString toolsDir()
{
    const QString own = programDir();
    if (QFileInfo::exists(own + u'/' + QLatin1StringView(kCommandProcessorFile))
        || QFileInfo::exists(own + u'/' + QLatin1StringView(kCddaFile)))
        return own;
    return QStringLiteral(RIPSTATION_TOOLS_DIR);
}

QString toolPath(QLatin1StringView file)
{
    return toolsDir() + u'/' + file;
}

} // namespace platform

#include "platform/dos/hostfolder.h"

#include "platform/dos/currentfolder.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFileInfo>

namespace platform {

QString pathForUser(const QString &hostPath, const QString &homeFolder)
{
    const QString path = QDir::cleanPath(hostPath);
    const QString home = QDir::cleanPath(homeFolder);
    // A home of "/" would make every path "~/...", which helps nobody.
    if (!homeFolder.isEmpty() && home != u'/') {
        if (path == home)
            return QStringLiteral("~");
        if (path.startsWith(home + u'/'))
            return QStringLiteral("~") + visibleText(QStringView(path).mid(home.size()));
    }
    return visibleText(path);
}

QString hostFolderLine(const QString &dosFolder, const DriveTable &table, const QString &homeFolder)
{
    const Result<QString> host = toHostPath(dosFolder, table);
    if (!host || !QFileInfo(host.value()).isDir())
        return {};
    return QStringLiteral("(that is %1)").arg(pathForUser(host.value(), homeFolder));
}

QString inFolderLine(const QString &hostFolder, const QString &homeFolder)
{
    return QStringLiteral("(in %1)").arg(pathForUser(hostFolder, homeFolder));
}

QString withHostFolder(const QString &message, const QString &dosFolder)
{
    const Result<DriveTable> table = DriveTable::load();
    const QString line = table ? hostFolderLine(dosFolder, table.value(), QDir::homePath()) : QString();
    return line.isEmpty() ? message : message + u'\n' + line;
}

} // namespace platform

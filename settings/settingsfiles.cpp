#include "settings/settingsfiles.h"

#include "platform/dos/currentfolder.h"

#include <QDir>
#include <QFileInfo>

namespace settings {

namespace {

struct StartupFolder
{
    bool known = false;
    QString path;
    QString fault;
};

StartupFolder &folder()
{
    static StartupFolder startup;
    return startup;
}

} // namespace

void rememberStartupFolder()
{
    StartupFolder &startup = folder();
    if (startup.known)
        return;
    startup.known = true;
    const platform::Result<QString> current = platform::currentHostFolder();
    if (current) {
        startup.path = current.value();
    } else {
        // Only for the paths built from it; the fault keeps them unused.
        startup.path = QDir::currentPath();
        startup.fault = current.error();
    }
}

void setStartupFolder(const QString &hostFolder)
{
    folder() = {true, hostFolder, QString()};
}

void forgetStartupFolder()
{
    folder() = {};
}

QString startupFolder()
{
    rememberStartupFolder();
    return folder().path;
}

QString startupFolderFault()
{
    rememberStartupFolder();
    return folder().fault;
}

QString settingsFilePath(const QString &fileName)
{
    return QDir(startupFolder()).filePath(fileName);
}

QString settingsPathFault(const QString &path)
{
    const QString fault = startupFolderFault();
    if (fault.isEmpty() || settingsFilePath(QFileInfo(path).fileName()) != path)
        return QString();
    return fault;
}

} // namespace settings

#include "common/settingsfiles.h"

#include <QDir>

namespace settings {

namespace {

QString &folder()
{
    static QString startup;
    return startup;
}

} // namespace

void rememberStartupFolder()
{
    if (folder().isEmpty())
        folder() = QDir::currentPath();
}

void setStartupFolder(const QString &hostFolder)
{
    folder() = hostFolder;
}

QString startupFolder()
{
    rememberStartupFolder();
    return folder();
}

QString settingsFilePath(const QString &fileName)
{
    return QDir(startupFolder()).filePath(fileName);
}

} // namespace settings

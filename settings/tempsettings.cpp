#include "settings/tempsettings.h"

#include "platform/dos/dospath.h"
#include "settings/settingsfiles.h"
#include "settings/settingsline.h"

using platform::Result;
using platform::Status;

namespace {

Result<TempSettings> readTempLines(int lines)
{
    settings::Reader reader(settings::settingsFilePath(settings::kTempSettingsFileName));
    if (Status opened = reader.open(); !opened)
        return Result<TempSettings>::failure(opened.error());
    TempSettings result;
    const Result<settings::Text> folder = reader.readText();
    if (!folder)
        return Result<TempSettings>::failure(folder.error());
    result.folder = folder->toString();
    if (lines >= kTempSettingsLines) {
        const Result<qint16> skip = reader.readInt16();
        if (!skip)
            return Result<TempSettings>::failure(skip.error());
        result.skipCdCheck = skip.value();
    }
    return result;
}

} // namespace

QByteArray tempSettingsFileContent(const TempSettings &settings)
{
    return settings::textLine(settings.folder) + settings::integerLine(settings.skipCdCheck);
}

Result<QString> readTempFolder()
{
    const Result<TempSettings> settings = readTempLines(1); // the folder alone
    if (!settings)
        return Result<QString>::failure(settings.error());
    return settings->folder;
}

Result<TempSettings> readTempSettings()
{
    return readTempLines(kTempSettingsLines);
}

QString tempFolderTextFault(const QString &folder)
{
    if (platform::isFullDosPath(folder))
        return QString();
    return QStringLiteral("a job needs its drive letter and the whole path from the drive's root, such as "
                          "c:\\windows\\temp, to find its files in both stages");
}

#include "main/tempfiles.h"

#include "common/settingsfiles.h"
#include "common/settingsline.h"
#include "platform/dospath.h"
#include "platform/lookup.h"

#include <QStringList>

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
    if (lines >= 2) {
        const Result<qint16> skip = reader.readInt16();
        if (!skip)
            return Result<TempSettings>::failure(skip.error());
        result.skipCdCheck = skip.value();
    }
    return result;
}

} // namespace

Result<QString> readTempFolder()
{
    const Result<TempSettings> settings = readTempLines(1);
    if (!settings)
        return Result<QString>::failure(settings.error());
    return settings->folder;
}

Result<TempSettings> readTempSettings()
{
    return readTempLines(2);
}

QString tempFileName(const QString &folder, const QString &name)
{
    return platform::joinDos(folder, name);
}

QString tempWavName(const QString &folder, int k)
{
    return tempFileName(folder, QStringLiteral("tmpfil%1.wav").arg(k));
}

Status sweepTempWavs(const QString &folder)
{
    QStringList failures;
    for (int n = 1; n <= kMaxTempWavs; ++n) {
        const QString name = tempWavName(folder, n);
        if (!platform::fileExists(name))
            continue;
        if (Status deleted = platform::deleteFile(name); !deleted)
            failures.append(deleted.error());
    }
    if (failures.isEmpty())
        return platform::success();
    return Status::failure(QStringLiteral("Some temporary WAV files could not be deleted:\n") + failures.join(u'\n'));
}

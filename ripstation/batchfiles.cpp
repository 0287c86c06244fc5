#include "ripstation/batchfiles.h"

#include "platform/dos/currentfolder.h"
#include "platform/system/visibletext.h"
#include "platform/system/wholefile.h"
#include "ripstation/commandlines.h"
#include "ripstation/tempfiles.h"
#include "settings/config.h"

using platform::Status;

BatchPlan ripBatch(const ConfigRecord &config, const QString &tempFolder, const QList<int> &tracks)
{
    const QString options = cddaOptions(config);
    const QString cddaFolder = config.cddaFolder.toString();
    BatchPlan plan;
    qint16 wavNumber = 1; // tracnum
    for (int track : tracks) {
        plan.lines.append(cddaBatchLine(cddaFolder, track, tempFolder, wavNumber, options));
        plan.lastShownLine = cddaDisplayLine(track, tempFolder, wavNumber, options);
        ++wavNumber;
    }
    return plan;
}

BatchPlan encodeBatch(const ConfigRecord &config, const QString &tempFolder, const QList<int> &tracks,
                      const std::function<bool(const QString &)> &wavExists)
{
    const QString options = l3encOptions(config);
    const QString mp3Folder = config.mp3Folder.toString();
    BatchPlan plan;
    qint16 wavNumber = 1; // tracnum, counted for every selected track
    for (int track : tracks) {
        if (wavExists(tempWavName(tempFolder, wavNumber))) {
            plan.lines.append(l3encBatchLine(tempFolder, wavNumber, mp3Folder, track, options));
            plan.lastShownLine = plan.lines.last();
        }
        ++wavNumber;
    }
    return plan;
}

QByteArray batchFileContent(const QStringList &lines)
{
    QByteArray content;
    for (const QString &line : lines)
        content += line.toUtf8() + "\r\n";
    return content;
}

platform::Result<QString> writeBatchFile(const QString &dosName, const QStringList &lines)
{
    using Failure = platform::Result<QString>;
    const platform::Result<QString> host = platform::toHostPath(dosName);
    if (!host)
        return Failure::failure(QStringLiteral("The batch file %1 cannot be written. %2")
                                    .arg(platform::visibleText(dosName), host.error()));
    const Status written = platform::writeWholeFile(host.value(), batchFileContent(lines),
                                                    platform::WholeFile::Permissions::UserOnly,
                                                    platform::WholeFile::Replace::Target,
                                                    platform::WholeFile::Links::Replace)
                               .status;
    if (!written)
        return Failure::failure(QStringLiteral("The batch file %1 cannot be written: %2.")
                                    .arg(platform::visibleText(dosName), written.error()));
    return host;
}

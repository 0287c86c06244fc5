#include "ripstation/commandlines.h"

#include "platform/dos/dospath.h"
#include "ripstation/bitrates.h"
#include "ripstation/tempfiles.h"
#include "settings/config.h"

namespace {

// What follows the program's name in a rip line.
QString cddaArguments(int track, const QString &tempFolder, int k, const QString &options)
{
    return QStringLiteral(" /T %1 /W /O /F ").arg(track) + commandLineName(tempWavName(tempFolder, k)) + options;
}

} // namespace

QString commandLineName(const QString &name)
{
    if (name.contains(u' ') || name.contains(u'\t'))
        return u'"' + name + u'"';
    return name;
}

QString cddaProgram(const QString &cddaFolder)
{
    return commandLineName(platform::joinDos(cddaFolder, QStringLiteral("cdda")));
}

QString trackInfoCommand(const QString &cddaFolder, int track)
{
    return cddaProgram(cddaFolder) + QStringLiteral(" /T %1 /W /O /U").arg(track);
}

QString cddaOptions(const ConfigRecord &config)
{
    QString options;
    if (config.jitterCorrection == 0)
        options += QStringLiteral(" /NJC");
    if (config.cdDriver == qint16(CdDriver::Ide))
        options += QStringLiteral(" /M");
    else if (config.cdDriver == qint16(CdDriver::Win95Atapi))
        options += QStringLiteral(" /95ATAPI");
    else if (config.cdDriver == qint16(CdDriver::Scsi) && config.scsiDevice.value != 0)
        options += QStringLiteral(" /ID ") + settings::formatNumber(config.scsiDevice);
    return options;
}

QString cddaBatchLine(const QString &cddaFolder, int track, const QString &tempFolder, int k,
                      const QString &options)
{
    return cddaProgram(cddaFolder) + cddaArguments(track, tempFolder, k, options);
}

QString cddaDisplayLine(int track, const QString &tempFolder, int k, const QString &options)
{
    return QStringLiteral("cdda") + cddaArguments(track, tempFolder, k, options);
}

QString l3encOptions(const ConfigRecord &config)
{
    QString options;
    if (const Bitrate *bitrate = bitrateOfCode(config.bitrateCode); bitrate && bitrate->code != kDefaultBitrateCode)
        options += QStringLiteral(" -br %1").arg(bitrate->bitsPerSecond);
    if (config.stereo == 0)
        options += QStringLiteral(" -dm");
    if (config.highQuality == 1)
        options += QStringLiteral(" -hq");
    if (config.crcCheck == 1)
        options += QStringLiteral(" -crc");
    return options;
}

QString l3encBatchLine(const QString &tempFolder, int k, const QString &mp3Folder, int track,
                       const QString &options)
{
    return QStringLiteral("l3enc ") + commandLineName(tempWavName(tempFolder, k)) + u' '
           + commandLineName(mp3FileName(mp3Folder, track)) + options;
}

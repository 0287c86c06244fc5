#include "settings/config.h"

#include "platform/disc/boundedlook.h"
#include "platform/dos/lookup.h"
#include "settings/settingsfiles.h"

#include <type_traits>

using platform::Result;
using platform::Status;

namespace {

QString configPath()
{
    return settings::settingsFilePath(settings::kConfigFileName);
}

template <typename T, typename Field>
Status readInto(platform::Result<T> value, Field &field)
{
    if (!value)
        return Status::failure(value.error());
    field = value.value();
    return platform::success();
}

// Reads the next line, line `line` of the file, into its field.
Status readLine(settings::Reader &reader, ConfigRecord &c, int line)
{
    settings::Text *const texts[] = {&c.cddaFolder, &c.l3encFolder, &c.mp3Folder, &c.cdDrive};
    qint16 *const integers[] = {&c.reservedRipChoice, &c.stereo,   &c.bitrateCode,      &c.highQuality,
                                &c.crcCheck,          &c.cdDriver, &c.jitterCorrection, &c.reservedTrackNumber};
    static_assert(std::extent_v<decltype(texts)> == kConfigTextLines);
    static_assert(std::extent_v<decltype(integers)> == kConfigLastIntegerLine - kConfigTextLines);
    static_assert(kConfigLines == kConfigLastIntegerLine + 1);
    if (line <= kConfigTextLines)
        return readInto(reader.readText(), *texts[line - 1]);
    if (line <= kConfigLastIntegerLine)
        return readInto(reader.readInt16(), *integers[line - kConfigTextLines - 1]);
    return readInto(reader.readNumber(), c.scsiDevice);
}

} // namespace

QString cdDriveOf(const QString &cdDrive)
{
    return cdDrive.left(2);
}

std::optional<QString> cdTrackPattern(const QString &cdDrive)
{
    if (cdDrive.size() < 2)
        return std::nullopt;
    return cdDriveOf(cdDrive) + QStringLiteral("\\*.cda");
}

bool cdDriveHoldsAudioCd(const QString &cdDrive)
{
    const std::optional<QString> pattern = cdTrackPattern(cdDrive);
    if (!pattern)
        return false;
    return platform::lookWithin<bool>([pattern = *pattern] { return platform::findFirstFile(pattern).has_value(); })
        .value_or(false);
}

QByteArray configFileContent(const ConfigRecord &c)
{
    QByteArray content;
    for (const settings::Text *text : {&c.cddaFolder, &c.l3encFolder, &c.mp3Folder, &c.cdDrive})
        content += settings::textLine(*text);
    for (qint16 value : {c.reservedRipChoice, c.stereo, c.bitrateCode, c.highQuality, c.crcCheck, c.cdDriver,
                         c.jitterCorrection, c.reservedTrackNumber})
        content += settings::integerLine(value);
    content += settings::numberLine(c.scsiDevice);
    return content;
}

// Lines 1 to `lines` from the opened file. A configuration without a CDDA
// folder is one that setup has not completed, whatever follows it: the
// checks stop reading there (`untilNotSetUp`).
Result<ConfigRecord> readRecord(settings::Reader &reader, int lines, bool untilNotSetUp)
{
    ConfigRecord c;
    for (int line = 1; line <= lines && line <= kConfigLines; ++line) {
        if (Status read = readLine(reader, c, line); !read)
            return Result<ConfigRecord>::failure(read.error());
        if (untilNotSetUp && line == 1 && c.cddaFolder.isEmpty())
            break;
    }
    return c;
}

Result<ConfigRecord> readConfigFile(const QString &path, int lines)
{
    settings::Reader reader(path);
    if (Status opened = reader.open(); !opened)
        return Result<ConfigRecord>::failure(opened.error());
    return readRecord(reader, lines, false);
}

ConfigFound inspectConfigFile(const QString &path, int lines)
{
    using State = ConfigFound::State;
    ConfigFound found;
    settings::Reader reader(path);
    const Status opened = reader.open();
    if (!opened && reader.isAbsent())
        return found;
    const Result<ConfigRecord> record =
        opened ? readRecord(reader, lines, true) : Result<ConfigRecord>::failure(opened.error());
    if (!record) {
        found.state = State::Unreadable;
        found.fault = record.error();
    } else if (record->cddaFolder.isEmpty()) {
        found.state = State::NotSetUp;
    } else {
        found.state = State::Read;
        found.record = record.value();
    }
    return found;
}

Status writeConfigFile(const QString &path, const ConfigRecord &config)
{
    return settings::writeFileAtomically(path, configFileContent(config));
}

Result<ConfigRecord> readConfig(int lines)
{
    return readConfigFile(configPath(), lines);
}

Result<std::optional<ConfigRecord>> readConfigIfPresent(int lines)
{
    using Found = Result<std::optional<ConfigRecord>>;
    settings::Reader reader(configPath());
    if (Status opened = reader.open(); !opened)
        return reader.isAbsent() ? Found(std::nullopt) : Found::failure(opened.error());
    const Result<ConfigRecord> record = readRecord(reader, lines, false);
    if (!record)
        return Found::failure(record.error());
    return Found(std::optional<ConfigRecord>(record.value()));
}

Status writeConfig(const ConfigRecord &config)
{
    return writeConfigFile(configPath(), config);
}

ConfigFound inspectConfig(int lines)
{
    return inspectConfigFile(configPath(), lines);
}

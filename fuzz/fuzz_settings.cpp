// The settings-file reader on any bytes, as both files: ripstatn.cfg (13
// lines, also as the main window's checks read it) and ripstemp.cfg (2
// lines); each line as a number; and the numeric-prefix rule of setup's
// device number. What reads without a fault must write back to the same
// values, as the main program rewrites ripstatn.cfg with only the bitrate
// changed.
#include "fuzz/support/scratchhome.h"

#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/settingsline.h"
#include "settings/tempsettings.h"
#include "setup/devicenumber.h"

#include <cmath>
#include <cstdint>

namespace {

QString configPath()
{
    return settings::settingsFilePath(settings::kConfigFileName);
}

QString tempSettingsPath()
{
    return settings::settingsFilePath(settings::kTempSettingsFileName);
}

// A real that is whole (2.5e3) is written without a point and reads back
// as a whole number: the same value.
bool sameValue(const settings::Number &a, const settings::Number &b)
{
    return a.value == b.value && (!a.whole || !b.whole || a.digits == b.digits);
}

bool sameRecord(ConfigRecord a, const ConfigRecord &b)
{
    if (!sameValue(a.scsiDevice, b.scsiDevice))
        return false;
    a.scsiDevice = b.scsiDevice;
    return a == b;
}

void checkConfigFile(QByteArrayView bytes)
{
    if (!fuzz::writeBytes(configPath(), bytes))
        return;
    const platform::Result<ConfigRecord> record = readConfigFile(configPath());
    const ConfigFound found = inspectConfigFile(configPath(), kConfigLines);
    if (record && found.state == ConfigFound::State::Unreadable)
        fuzz::finding("the checks refuse a configuration that reads", found.fault);
    if (!record)
        return;
    // Written back and read again: the same record.
    if (!fuzz::writeBytes(configPath(), configFileContent(*record)))
        return;
    const platform::Result<ConfigRecord> again = readConfigFile(configPath());
    if (!again)
        fuzz::finding("a configuration written back does not read", again.error());
    if (!sameRecord(again.value(), record.value()))
        fuzz::finding("a configuration written back reads as other values");
}

void checkTempSettingsFile(QByteArrayView bytes)
{
    if (!fuzz::writeBytes(tempSettingsPath(), bytes))
        return;
    const platform::Result<QString> folder = readTempFolder();
    const platform::Result<TempSettings> temp = readTempSettings();
    if (temp && (!folder || folder.value() != temp->folder))
        fuzz::finding("line 1 of ripstemp.cfg reads otherwise alone");
    if (!temp)
        return;
    if (!fuzz::writeBytes(tempSettingsPath(), tempSettingsFileContent(*temp)))
        return;
    const platform::Result<TempSettings> again = readTempSettings();
    if (!again || again->folder != temp->folder || again->skipCdCheck != temp->skipCdCheck)
        fuzz::finding("ripstemp.cfg written back reads as other values");
}

// A number read from a line is written back as a line that reads as it.
void checkNumberLine(QByteArrayView bytes)
{
    const QString text = settings::Text::decode(bytes.first(qMin<qsizetype>(bytes.size(), 256)).toByteArray()).toString();
    const std::optional<settings::Number> number = settings::parseNumber(text);
    if (!number)
        return;
    const std::optional<settings::Number> again = settings::parseNumber(settings::formatNumber(*number));
    if (!again || !sameValue(*number, *again))
        fuzz::finding("a number line written back reads as another number", settings::formatNumber(*number));
}

// The device number as typed: what the rule gives is written as a line
// that reads as the same number.
void checkDeviceNumber(QByteArrayView bytes)
{
    const std::optional<settings::Number> number =
        deviceNumberFromText(QString::fromUtf8(bytes.first(qMin<qsizetype>(bytes.size(), 512))));
    if (!number)
        return;
    if (!std::isfinite(number->value))
        fuzz::finding("the device number is not finite");
    const QByteArray line = settings::numberLine(*number);
    if (line.size() > settings::kMaxLineBytes + 2)
        fuzz::finding("the device number's line is longer than a settings line may be");
    const std::optional<settings::Number> again = settings::parseNumber(QString::fromLatin1(line.chopped(2)));
    if (!again || !sameValue(*number, *again))
        fuzz::finding("the device number written reads as another number", QString::fromLatin1(line));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    settings::setStartupFolder(fuzz::scratchHome());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    checkConfigFile(bytes);
    checkTempSettingsFile(bytes);
    checkNumberLine(bytes);
    checkDeviceNumber(bytes);
    return 0;
}

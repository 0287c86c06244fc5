#include "main/cdcheck.h"

#include "common/config.h"
#include "common/tempsettings.h"
#include "platform/boundedlook.h"
#include "platform/lookup.h"

namespace {

// The lines of ripstatn.cfg the check reads; only line 4 is used.
constexpr int kLinesRead = 4;

CdCheckOutcome fault(const QString &message)
{
    return {CdCheckOutcome::Fault, message};
}

} // namespace

CdCheckOutcome checkForAudioCd()
{
    const platform::Result<TempSettings> temp = readTempSettings();
    if (!temp)
        return fault(temp.error());
    if (temp->skipCdCheck == 1)
        return {CdCheckOutcome::Switched};

    const auto config = readConfigIfPresent(kLinesRead);
    if (!config)
        return fault(config.error());
    if (!config.value())
        return {CdCheckOutcome::NotSetUp};

    // An empty drive, a drive letter not in the table, a dangling link or an
    // unreadable image: the look-up finds nothing.
    const std::optional<QString> pattern = cdTrackPattern(config.value()->cdDrive.toString());
    if (!pattern)
        return {CdCheckOutcome::NoAudioCd};
    const std::optional<bool> found =
        platform::lookWithin<bool>([pattern = *pattern] { return platform::findFirstFile(pattern).has_value(); });
    return {found.value_or(false) ? CdCheckOutcome::AudioCd : CdCheckOutcome::NoAudioCd};
}

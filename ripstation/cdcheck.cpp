#include "ripstation/cdcheck.h"

#include "settings/config.h"
#include "settings/tempsettings.h"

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

    if (cdDriveHoldsAudioCd(config.value()->cdDrive.toString()))
        return {CdCheckOutcome::AudioCd};
    return {CdCheckOutcome::NoAudioCd};
}

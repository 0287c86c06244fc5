#include "ripstation/configchecks.h"

#include "ripstation/bitrates.h"

int linesChecked(ConfigCheck check)
{
    return check == ConfigCheck::Focus ? kConfigShortReadLines : kConfigLines;
}

CheckDecision decideCheck(ConfigCheck check, const ConfigFound &found, qint16 selectedBitrateCode)
{
    using State = ConfigFound::State;
    CheckDecision decision;
    switch (found.state) {
    case State::Absent:
        // Closing without a configuration is quiet: there is nothing to save.
        if (check != ConfigCheck::End)
            decision.message = kRunSetupFirst;
        decision.endProgram = true;
        break;
    case State::NotSetUp:
        decision.message = kRunSetupFirst;
        decision.endProgram = true;
        break;
    case State::Unreadable:
        decision.message = found.fault;
        decision.endProgram = true;
        break;
    case State::Read:
        if (check == ConfigCheck::Start) {
            // A code no button has (0 after setup, 12) keeps the selection.
            if (bitrateOfCode(found.record.bitrateCode))
                decision.bitrateToSelect = found.record.bitrateCode;
        } else if (check == ConfigCheck::End) {
            ConfigRecord changed = found.record;
            changed.bitrateCode = selectedBitrateCode;
            decision.recordToWrite = changed;
            decision.endProgram = true;
        }
        break;
    }
    return decision;
}

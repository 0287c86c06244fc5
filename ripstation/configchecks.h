#pragma once

#include "settings/config.h"

#include <QString>

#include <optional>

inline const QString kRunSetupFirst = QStringLiteral("Run Setup first!");

// What the main window's three checks on the configuration show, write and
// end, decided from what the check found in the file. The window only
// carries the decision out.
enum class ConfigCheck {
    Start, // before the window is first shown
    Focus, // the window itself got the input focus
    End,   // the window is asked to close, or itself lost the focus
};

struct CheckDecision
{
    QString message;                         // shown first; empty: none
    std::optional<qint16> bitrateToSelect;   // the code of the button to select
    std::optional<ConfigRecord> recordToWrite; // written back; a fault of the write is shown
    bool endProgram = false;

    friend bool operator==(const CheckDecision &, const CheckDecision &) = default;
};

// How far each check reads the file.
int linesChecked(ConfigCheck check);

// `selectedBitrateCode` is the code of the bitrate button selected now.
CheckDecision decideCheck(ConfigCheck check, const ConfigFound &found, qint16 selectedBitrateCode);

#pragma once

#include "settings/config.h"
#include "settings/tempsettings.h"
#include "setup/setupstate.h"

#include <QString>

#include <functional>
#include <optional>

// The setup program's name: the title of its message boxes.
inline const QString kSetupProgramTitle = QStringLiteral("Ripstation vB Setup");

inline const QString kLocateCdda = QStringLiteral("Please locate the CDDA file.");
inline const QString kLocateL3enc = QStringLiteral("Please locate the L3ENC file.");
inline const QString kChooseMusicCd =
    QStringLiteral("Please choose a valid CD-ROM drive. If one is selected, you must put in a Music CD.");

// The two files OK writes.
struct SettingsToSave
{
    ConfigRecord config;
    TempSettings temp;
};

// What OK does: show one message and write nothing, or write these settings
// and end the program.
struct SaveDecision
{
    QString message;                    // empty when the settings are saved
    std::optional<SettingsToSave> save; // set exactly when message is empty
};

// Whether the drive ("d:") holds a music CD: a track file "d:\*.cda" is
// found there. The window passes cdDriveHoldsAudioCd (settings/config.h);
// tests a stand-in.
using MusicCdProbe = std::function<bool(const QString &drive)>;

// The save procedure's decision. The three checks in their order, the first
// failing one giving its message: CDDA located, L3ENC located, then a music
// CD in the chosen drive, which is looked at only when the skip box is not
// ticked and both tools are there. Then the settings are gathered; a value
// that no settings line can hold (a double quote or a line break in a text,
// a control character in a text, a text longer than a line may be, a device
// number too large for a plain decimal) is refused with a message that names
// it, as it would corrupt the file the other program reads; so is a
// temporary folder without its drive letter and root, which a job's two
// stages would each take for another folder.
SaveDecision decideSave(const SetupState &state, const MusicCdProbe &hasMusicCd);

// The settings of the window as the two files hold them; a refusal is the
// message.
platform::Result<SettingsToSave> gatherSettings(const SetupState &state);


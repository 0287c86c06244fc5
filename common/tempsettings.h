#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

// The temporary settings file ripstemp.cfg: line 1 the temporary folder,
// line 2 the CD-check switch. Setup writes it; the main program reads it.
struct TempSettings
{
    QString folder;         // DOS folder as typed in setup; may be empty or end in a backslash
    qint16 skipCdCheck = 0; // 1: the main program never looks for a CD
};

// The two lines as written: the folder quoted, the switch bare, CR LF.
QByteArray tempSettingsFileContent(const TempSettings &settings);

// Line 1 (and, for the settings, line 2) of ripstemp.cfg in the start-up folder.
platform::Result<QString> readTempFolder();
platform::Result<TempSettings> readTempSettings();

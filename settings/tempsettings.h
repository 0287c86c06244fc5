#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QString>

// The temporary settings file ripstemp.cfg: line 1 the temporary folder,
// line 2 the CD-check switch. Setup writes it; the main program reads it.
struct TempSettings
{
    QString folder;         // DOS folder as typed in setup; may end in a backslash
    qint16 skipCdCheck = 0; // 1: the main program never looks for a CD
};

inline constexpr int kTempSettingsLines = 2;

// The two lines as written: the folder quoted, the switch bare, CR LF.
QByteArray tempSettingsFileContent(const TempSettings &settings);

// Line 1 (and, for the settings, line 2) of ripstemp.cfg in the start-up folder.
platform::Result<QString> readTempFolder();
platform::Result<TempSettings> readTempSettings();

// Why a job cannot keep its files in the folder as typed, or an empty string
// when it can: a job rips with the program's folder current and encodes
// with the L3ENC folder current, so a folder named relative to either
// (temp, \temp, c:temp, or nothing at all) would be two folders, and the
// rips would be lost between them. Setup refuses such a text; the main
// program refuses a file written before it did.
QString tempFolderTextFault(const QString &folder);

#pragma once

#include <QString>

// The two settings files the programs share, always opened in the program's
// start-up folder (also while a job has made another folder current).
namespace settings {

inline const QString kConfigFileName = QStringLiteral("ripstatn.cfg");
inline const QString kTempSettingsFileName = QStringLiteral("ripstemp.cfg");

// Records the working directory the program was started in. Call once at
// start; later calls keep the first folder. A folder that cannot be used
// (its name is not UTF-8 text, so that any path built from it would name
// another file) is kept with its fault: the settings files in it are then
// neither read nor written, and every attempt fails with that fault.
void rememberStartupFolder();
// Moves the start-up folder elsewhere (tests); it has no fault.
void setStartupFolder(const QString &hostFolder);
// Forgets it (tests): the next use records the working directory again.
void forgetStartupFolder();
QString startupFolder();
// Why the start-up folder cannot be used, or an empty string when it can.
QString startupFolderFault();

// Host path of a settings file in the start-up folder.
QString settingsFilePath(const QString &fileName);

// The fault that keeps the file at this path from being read or written:
// the start-up folder's, for a file in that folder; else an empty string.
QString settingsPathFault(const QString &path);

} // namespace settings

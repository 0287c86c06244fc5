#pragma once

#include <QString>

// The two settings files the programs share, always opened in the program's
// start-up folder (also while a job has made another folder current).
namespace settings {

inline const QString kConfigFileName = QStringLiteral("ripstatn.cfg");
inline const QString kTempSettingsFileName = QStringLiteral("ripstemp.cfg");

// Records the working directory the program was started in. Call once at
// start; later calls keep the first folder.
void rememberStartupFolder();
// Moves the start-up folder elsewhere (tests).
void setStartupFolder(const QString &hostFolder);
QString startupFolder();

// Host path of a settings file in the start-up folder.
QString settingsFilePath(const QString &fileName);

} // namespace settings

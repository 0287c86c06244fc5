#pragma once

#include "settings/config.h"

#include <QString>

// What the setup window's controls hold when OK is pressed: the input of
// the save procedure, read from the window in one go.
struct SetupState
{
    using CdDriver = ::CdDriver;

    // The three chains: the folder lists' current folders ("c:\cdda", "c:\")
    // and whether each file list shows its tool.
    QString cddaFolder;
    bool cddaFound = false;
    QString l3encFolder;
    bool l3encFound = false;
    QString mp3Folder;
    // The CD-ROM drive list's selected item, whole: "d:" or "d: [Album]".
    QString cdDriveText;

    CdDriver cdDriver = CdDriver::Scsi;
    bool defaultDevice = true;           // "Default", else "Device #:"
    QString deviceText = QStringLiteral("0"); // the number box, as typed
    bool jitterCorrection = true;
    bool skipCdCheck = false;
    QString tempFolder = QStringLiteral("c:\\windows\\temp"); // "Temp Dir.", as typed

    bool stereo = true; // else mono
    bool highQuality = false;
    bool crcCheck = false;
};

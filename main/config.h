#pragma once

#include "platform/result.h"
#include "common/settingsline.h"

#include <QByteArray>
#include <QString>

// The configuration record: the 13 values of ripstatn.cfg in file order.
// Lines 1 to 4 are text, 5 to 12 16-bit integers, 13 a number that keeps
// its kind (whole or real).
struct ConfigRecord
{
    QString cddapath;  // folder of cdda.exe; empty: setup never ran
    QString l3encpath; // folder of l3enc.exe
    QString mp3path;   // destination of the MP3 files
    QString cddrive;   // "d:" possibly followed by a blank and a label; only "d:" is used
    qint16 ripchoice = 0; // reserved
    qint16 mixval = 0;    // 1 stereo, 0 mono
    qint16 bitrate = 0;   // bitrate code 1 to 11, 0 none chosen since setup
    qint16 hiqual = 0;
    qint16 crcchk = 0;
    qint16 wavdel = 0;    // CD driver: 0 SCSI (ASPI), 1 IDE (MSCDEX), 2 Win95 ATAPI
    qint16 jittercor = 0;
    qint16 tracknum = 0;  // reserved
    settings::Number cdnum; // SCSI device number, 0 lets CDDA pick

    friend bool operator==(const ConfigRecord &, const ConfigRecord &) = default;
};

inline constexpr int kConfigLines = 13;

// The 13 lines as written: text quoted, numbers bare, CR LF.
QByteArray configFileContent(const ConfigRecord &config);

// Reads lines 1 to `lines` of the configuration file and closes it; values
// of later lines keep their defaults. Any fault names the file and the line.
platform::Result<ConfigRecord> readConfigFile(const QString &path, int lines = kConfigLines);
// Replaces the file as a whole.
platform::Status writeConfigFile(const QString &path, const ConfigRecord &config);

// The same on ripstatn.cfg in the program's start-up folder.
bool configExists();
platform::Result<ConfigRecord> readConfig(int lines = kConfigLines);
platform::Status writeConfig(const ConfigRecord &config);

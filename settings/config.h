#pragma once

#include "platform/system/result.h"
#include "settings/settingsline.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The CD-ROM driver codes of line 10 (wavdel).
enum class CdDriver : qint16 { Scsi = 0, Ide = 1, Win95Atapi = 2 };

// The configuration record: the 13 values of ripstatn.cfg in file order.
// Lines 1 to 4 are text, 5 to 12 16-bit integers, 13 a number that keeps
// its kind (whole or real). Each comment gives the line and the value's
// name in the settings files.
struct ConfigRecord
{
    settings::Text cddaFolder;  // line 1, cddapath: folder of cdda.exe; empty: setup never ran
    settings::Text l3encFolder; // line 2, l3encpath: folder of l3enc.exe
    settings::Text mp3Folder;   // line 3, mp3path: where the MP3 files go
    settings::Text cdDrive;     // line 4, cddrive: "d:" possibly followed by a blank and a label; only "d:" is used
    qint16 reservedRipChoice = 0;   // line 5, ripchoice: reserved
    qint16 stereo = 0;              // line 6, mixval: 1 stereo, 0 mono
    qint16 bitrateCode = 0;         // line 7, bitrate: code 1 to 11, 0 none chosen since setup
    qint16 highQuality = 0;         // line 8, hiqual: 1 on
    qint16 crcCheck = 0;            // line 9, crcchk: 1 on
    qint16 cdDriver = 0;            // line 10, wavdel: a CdDriver code, 0 SCSI (ASPI), 1 IDE (MSCDEX), 2 Win95 ATAPI
    qint16 jitterCorrection = 0;    // line 11, jittercor: 1 on
    qint16 reservedTrackNumber = 0; // line 12, tracknum: reserved
    settings::Number scsiDevice;    // line 13, cdnum: SCSI device number, 0 lets CDDA pick

    friend bool operator==(const ConfigRecord &, const ConfigRecord &) = default;
};

// How the lines of ripstatn.cfg fall: text up to kConfigTextLines, 16-bit
// integers after them up to kConfigLastIntegerLine, the number on the last.
inline constexpr int kConfigTextLines = 4;
inline constexpr int kConfigLastIntegerLine = 12;
inline constexpr int kConfigLines = 13;
// The lines the main window's short reads take (when it gets the focus, and
// for Track Info): the four texts and line 5, the first integer.
inline constexpr int kConfigShortReadLines = kConfigTextLines + 1;

// The drive that the drive text names: its first two characters, the drive
// letter and colon ("d: [MUSIC]" gives "d:").
QString cdDriveOf(const QString &cdDrive);

// Where the audio tracks of the CD in the configured drive are looked for:
// the drive (cdDriveOf) followed by \*.cda. Nothing for a text shorter
// than two characters: it names no drive.
std::optional<QString> cdTrackPattern(const QString &cdDrive);

// Whether the drive the text names shows an audio track (a file matching
// cdTrackPattern). The look runs off the caller's thread and is waited for
// no longer than platform::kDriveLookBound: a drive that has not answered by
// then, an empty drive, a letter not in the table, a dangling link or an
// unreadable image holds no audio CD.
bool cdDriveHoldsAudioCd(const QString &cdDrive);

// The 13 lines as written: text quoted in the encoding it was read in,
// numbers bare, CR LF.
QByteArray configFileContent(const ConfigRecord &config);

// Reads lines 1 to `lines` of the configuration file and closes it; values
// of later lines keep their defaults. Any fault names the file and the line.
platform::Result<ConfigRecord> readConfigFile(const QString &path, int lines = kConfigLines);
// Replaces the file as a whole.
platform::Status writeConfigFile(const QString &path, const ConfigRecord &config);

// What the main window's checks find in the configuration file: read once,
// and no further than line 1 when that is empty.
struct ConfigFound
{
    enum class State {
        Absent,     // no file of that name
        Unreadable, // there, but it cannot be read as far as asked
        NotSetUp,   // line 1 empty: setup has not completed
        Read,
    };
    State state = State::Absent;
    QString fault;       // Unreadable: the message, naming the file and the line
    ConfigRecord record; // Read: lines 1 to those asked
};
ConfigFound inspectConfigFile(const QString &path, int lines);

// The same on ripstatn.cfg in the program's start-up folder.
platform::Result<ConfigRecord> readConfig(int lines = kConfigLines);
// Nothing when there is no file of that name; lines 1 to `lines` otherwise,
// also when line 1 is empty.
platform::Result<std::optional<ConfigRecord>> readConfigIfPresent(int lines);
platform::Status writeConfig(const ConfigRecord &config);
ConfigFound inspectConfig(int lines);

#pragma once

#include <QString>

// The object names of the setup window and of its controls, by which tools
// and tests find them. The window sets them from here and the tests look
// them up here, so that the two cannot disagree.
namespace objectnames::setup {

inline const QString kWindow = QStringLiteral("frmSetup");
inline const QString kAboutMenu = QStringLiteral("mnuabout");
inline const QString kClient = QStringLiteral("client");
inline const QString kTabs = QStringLiteral("SSTab1");

// The bottom strip.
inline const QString kBottomPanel = QStringLiteral("SSPanel1");
inline const QString kTitle = QStringLiteral("Label4");
inline const QString kLeftEmblem = QStringLiteral("Picture2");
inline const QString kRightEmblem = QStringLiteral("Picture1");
inline const QString kOkButton = QStringLiteral("cmdok");
inline const QString kCancelButton = QStringLiteral("cmdcancel");

// Setup CDDA.
inline const QString kCddaPanel = QStringLiteral("SSPanel3");
inline const QString kCddaDrives = QStringLiteral("Drivecdda");
inline const QString kCddaFolders = QStringLiteral("Dircdda");
inline const QString kCddaFile = QStringLiteral("Filecdda");
inline const QString kCdDrivePanel = QStringLiteral("SSPanel5");
inline const QString kCdDrives = QStringLiteral("Drivecd");
inline const QString kDriverFrame = QStringLiteral("Frame1");
inline const QString kScsiButton = QStringLiteral("scsi");
inline const QString kIdeButton = QStringLiteral("mscdex");
inline const QString kAtapiButton = QStringLiteral("atapi");
inline const QString kTempFrame = QStringLiteral("Frame4");
inline const QString kTempFolderBox = QStringLiteral("txttemp");
inline const QString kSkipCdBox = QStringLiteral("skipCD");
inline const QString kJitterBox = QStringLiteral("jitter");
inline const QString kDeviceFrame = QStringLiteral("Frame3");
inline const QString kDefaultDeviceButton = QStringLiteral("cdnumdef");
inline const QString kSetDeviceButton = QStringLiteral("cdnumset");
inline const QString kDeviceBox = QStringLiteral("cdnumtxt");

// Setup L3ENC.
inline const QString kL3encPanel = QStringLiteral("SSPanel2");
inline const QString kL3encDrives = QStringLiteral("Drivel3enc");
inline const QString kL3encFolders = QStringLiteral("Dirl3enc");
inline const QString kL3encFile = QStringLiteral("Filel3enc");
inline const QString kMp3Panel = QStringLiteral("SSPanel4");
inline const QString kMp3Drives = QStringLiteral("Drivemp3");
inline const QString kMp3Folders = QStringLiteral("Dirmp3");
inline const QString kHighQualityBox = QStringLiteral("highquality");
inline const QString kCrcBox = QStringLiteral("crccheck");
inline const QString kMixFrame = QStringLiteral("Frame2");
inline const QString kStereoButton = QStringLiteral("stereo");
inline const QString kMonoButton = QStringLiteral("mono");

} // namespace objectnames::setup

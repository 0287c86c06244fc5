#pragma once

#include <QString>

#include <array>

// The object names of Ripstation's windows and of their controls, by which
// tools and tests find them. The windows set them from here and the tests
// look them up here, so that the two cannot disagree.
namespace objectnames {

namespace form1 {
inline const QString kWindow = QStringLiteral("Form1");
inline const QString kAboutMenu = QStringLiteral("mnuabout");
inline const QString kClient = QStringLiteral("client");
inline const QString kEditWavFilesFrame = QStringLiteral("Frame2");
inline const QString kEditWavFilesBox = QStringLiteral("wait");
inline const QString kTrackList = QStringLiteral("Listtrack");
inline const QString kCommandLineFrame = QStringLiteral("Frame4");
inline const QString kCommandLineLabel = QStringLiteral("lblCddaCmd");
inline const QString kBeginPanel = QStringLiteral("SSPanel1");
inline const QString kBeginButton = QStringLiteral("cmdstart");
inline const QString kBitrateFrame = QStringLiteral("Frame1");
// The bitrate buttons are named by their codes: Bitrate::buttonName().
inline const QString kTrackInfoButton = QStringLiteral("cmdtest");
inline const QString kCdPlayerButton = QStringLiteral("cmdplay");
inline const QString kTrackListLabel = QStringLiteral("Label1");
} // namespace form1

namespace cderror {
inline const QString kWindow = QStringLiteral("FrmCDerror");
inline const QString kMessage = QStringLiteral("Label1");
inline const QString kOkButton = QStringLiteral("Command1");
inline const QString kExitButton = QStringLiteral("Command3");
} // namespace cderror

namespace encoding {
inline const QString kWindow = QStringLiteral("frmEncoding");
inline const QString kInstructions = QStringLiteral("lblhistart");
inline const QString kEncodeButton = QStringLiteral("cmdencode");
// Rip, Encode, Cleanup.
inline const std::array<QString, 3> kStageIndicators = {QStringLiteral("Panel1"), QStringLiteral("Panel2"),
                                                        QStringLiteral("Panel3")};
// Between the indicators.
inline const std::array<QString, 2> kArrows = {QStringLiteral("Label4"), QStringLiteral("Label5")};
} // namespace encoding

} // namespace objectnames

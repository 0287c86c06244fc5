#pragma once

#include <QString>

// The object names of the About window and of its controls, by which tools
// and tests find them. The window sets them from here and the tests look
// them up here, so that the two cannot disagree.
namespace objectnames::about {

inline const QString kWindow = QStringLiteral("formAbout");
// The two pages of the help text, "Page1" and "Page2".
inline QString page(int page)
{
    return QStringLiteral("Page%1").arg(page);
}
inline const QString kOkButton = QStringLiteral("Command1");
inline const QString kPage1Button = QStringLiteral("cmdp1");
inline const QString kPage2Button = QStringLiteral("cmdp2");
inline const QString kTitle = QStringLiteral("Label1");
inline const QString kMakeFileButton = QStringLiteral("Command2");

} // namespace objectnames::about

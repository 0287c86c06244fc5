#include "ripstation/windows/frmcderror.h"

#include "ripstation/windows/objectnames.h"
#include "ui/designfont.h"
#include "ui/labellook.h"
#include "ui/placement.h"
#include "ui/pngicon.h"
#include "ui/twips.h"

#include <QLabel>
#include <QPushButton>

namespace {

namespace names = objectnames::cderror;

// A fixed dialog frame: a title bar with the system menu and the close box,
// no minimize and no maximize.
constexpr Qt::WindowFlags kWindowFlags =
    Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint;

} // namespace

FrmCDerror::FrmCDerror(QWidget *parent)
    : QDialog(parent, kWindowFlags)
{
    setObjectName(names::kWindow);
    setWindowTitle(QStringLiteral("CD Error!"));
    setWindowIcon(pngIcon(QStringLiteral(":/ripstatn/cderror.png")));
    setModal(true);
    setFixedSize(twips::size(4095, 1935));

    m_messageLabel =
        placeControl(new BorderedLabel(QStringLiteral("CD error! Either there is no Music CD currently in your CD-ROM "
                                                      "drive, or you did not enter a valid CD-ROM drive during setup."),
                                       QColor(0, 0, 192), QColor(224, 224, 224), this),
                     names::kMessage, twips::rect(120, 120, 3855, 1095),
                     sansSerif(9.75, true));
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setMargin(2); // the text keeps clear of the line round it

    // Made first, so that it comes first in the focus order.
    m_okButton = placeControl(new QPushButton(QStringLiteral("&Ok"), this), names::kOkButton,
                              twips::rect(120, 1320, 1515, 495), designFont(QStringLiteral("MS Serif"), 13.5, true));
    m_exitButton =
        placeControl(new QPushButton(QStringLiteral("E&xit program"), this), names::kExitButton,
                     twips::rect(1950, 1320, 2025, 495), sansSerif(9.75, true));
    m_okButton->setFocus();

    connect(m_okButton, &QPushButton::clicked, this, [this] {
        emit selectionGivenUp();
        accept();
    });
    connect(m_exitButton, &QPushButton::clicked, this, &FrmCDerror::exitChosen);

    placeWindow();
}

void FrmCDerror::placeWindow()
{
    // The position is that of the client area; the frame the window manager
    // adds lies round it.
    move(twips::toPixels(2265), twips::toPixels(2820));
}

#include "about/windows/formabout.h"

#include "about/helpfile.h"
#include "about/helppages.h"
#include "about/windows/objectnames.h"
#include "platform/dos/currentfolder.h"
#include "ui/designfont.h"
#include "ui/designstyle.h"
#include "ui/focusorder.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/placement.h"
#include "ui/pngicon.h"
#include "ui/sscommand.h"
#include "ui/twips.h"

#include <QCloseEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>

namespace {

namespace names = objectnames::about;

// A fixed dialog frame: a title bar with the close box only.
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                         | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                                         | Qt::MSWindowsFixedSizeDialogHint;

// The page button of the page on display is yellow, the other grey.
const QColor kShownPageCaption = paletteColor(PaletteColour::Yellow);
const QColor kOtherPageCaption = paletteColor(PaletteColour::DarkGrey);

} // namespace

// The icon is compiled into this library; a static library's resources
// must be registered by name.
static void registerIcon()
{
    Q_INIT_RESOURCE(about);
}

void showAboutWindow(QWidget *owner)
{
    static QPointer<FormAbout> window;
    if (!window)
        window = new FormAbout(owner);
    window->exec();
    if (window && window->wasClosed())
        delete window;
}

FormAbout::FormAbout(QWidget *owner)
    : QDialog(owner, kWindowFlags)
{
    registerIcon();
    setObjectName(names::kWindow);
    setWindowTitle(QStringLiteral("About Ripstation"));
    setWindowIcon(pngIcon(QStringLiteral(":/about/about.png")));
    useWindowGrey(this);
    setModal(true);

    createControls();
    setFocusOrder();
    showPage(1);

    // The client area's place on the screen and its one size.
    const QSize client = twips::size(8055, 5385);
    setFixedSize(client);
    setGeometry(QRect(QPoint(twips::toPixels(2205), twips::toPixels(2325)), client));

    connect(m_okButton, &QPushButton::clicked, this, &FormAbout::hide);
    connect(m_pageButtons[0], &SSCommand::clicked, this, [this] { showPage(1); });
    connect(m_pageButtons[1], &SSCommand::clicked, this, [this] { showPage(2); });
    connect(m_makeFileButton, &QPushButton::clicked, this, &FormAbout::makeFile);
}

QPlainTextEdit *FormAbout::createPage(int page)
{
    auto *text = placeControl(new QPlainTextEdit(this), names::page(page), twips::rect(120, 120, 7815, 4575),
                       designFont(QStringLiteral("Courier New"), 8.25, true));
    text->setPlainText(helptext::pageLines(page).join(u'\n'));
    text->setReadOnly(true);
    // Read-only, but the keyboard can still move through it, select and copy.
    text->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text->setTabChangesFocus(true);
    text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    text->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    text->setTabStopDistance(helptext::kTabStop * text->fontMetrics().horizontalAdvance(u' '));
    QPalette colours = text->palette();
    colours.setColor(QPalette::Text, QColor(0, 0, 192));
    colours.setColor(QPalette::Base, QColor(224, 224, 224));
    text->setPalette(colours);
    text->setAccessibleName(QStringLiteral("Page %1 of the help text").arg(page));
    return text;
}

void FormAbout::createControls()
{
    m_pages = {createPage(1), createPage(2)};

    m_okButton = placeControl(new QPushButton(QStringLiteral("&OK"), this), names::kOkButton,
                       twips::rect(120, 4800, 1215, 495), sansSerif(13.5, true));
    m_pageButtons[0] = placeControl(new SSCommand(QStringLiteral("P.[1]"), this), names::kPage1Button,
                          twips::rect(1470, 4800, 525, 495), sansSerif(8.25, true));
    m_pageButtons[1] = placeControl(new SSCommand(QStringLiteral("P.[2]"), this), names::kPage2Button,
                          twips::rect(1980, 4800, 525, 495), sansSerif(8.25, true));
    m_titleLabel = placeControl(new QLabel(QStringLiteral("About Ripstation"), this), names::kTitle,
                         twips::rect(2640, 4800, 3735, 495), designFont(QStringLiteral("Logan"), 18, false, true));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    QPalette navy = m_titleLabel->palette();
    navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
    m_titleLabel->setPalette(navy);
    m_makeFileButton = placeControl(new QPushButton(QStringLiteral("Make &File"), this), names::kMakeFileButton,
                             twips::rect(6480, 4800, 1455, 495), designFont(QStringLiteral("MS Serif"), 13.5));

    // Flat grey faces with the old desktop's outline and bevel. Neither is
    // the dialog's default button, so Return on a page presses nothing; on a
    // focused button it presses that one (placeControl).
    auto *style = new DesignStyle;
    style->setParent(this);
    for (QPushButton *button : {m_okButton, m_makeFileButton}) {
        button->setStyle(style);
        button->setAutoDefault(false);
    }
}

void FormAbout::setFocusOrder()
{
    // OK, Make File, the page on display, the page buttons.
    focusorder::setTabOrder({m_okButton, m_makeFileButton, m_pages[0], m_pageButtons[0], m_pageButtons[1], m_pages[1]});
}

int FormAbout::pageOnDisplay() const
{
    return m_pages[1]->isVisibleTo(this) ? 2 : 1;
}

void FormAbout::showPage(int page)
{
    const int shown = page == 2 ? 1 : 0; // index of the page on display
    const int other = 1 - shown;
    m_pageButtons[other]->setCaptionColor(kOtherPageCaption);
    m_pageButtons[shown]->setCaptionColor(kShownPageCaption);
    m_pages[shown]->setVisible(true);
    m_pages[other]->setVisible(false);
    m_pageButtons[shown]->setAccessibleDescription(QStringLiteral("Page %1 is on display").arg(page));
    m_pageButtons[other]->setAccessibleDescription(QStringLiteral("Shows page %1").arg(other + 1));
}

void FormAbout::makeFile()
{
    const platform::Result<QString> folder = platform::currentHostFolder();
    messagebox::show(folder ? helptext::makeFile(folder.value()) : folder.error(), this);
}

void FormAbout::reject()
{
    hide();
}

void FormAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    m_okButton->setFocus(Qt::ActiveWindowFocusReason);
}

void FormAbout::closeEvent(QCloseEvent *event)
{
    m_closed = true;
    QDialog::closeEvent(event);
}

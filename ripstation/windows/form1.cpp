#include "ripstation/windows/form1.h"

#include "about/windows/formabout.h"
#include "platform/dos/console.h"
#include "platform/dos/launch.h"
#include "ripstation/bitrates.h"
#include "ripstation/cdcheck.h"
#include "ripstation/commandlines.h"
#include "ripstation/tempfiles.h"
#include "ripstation/tracklist.h"
#include "ripstation/windows/frmcderror.h"
#include "ripstation/windows/frmencoding.h"
#include "ripstation/windows/objectnames.h"
#include "settings/config.h"
#include "ui/designfont.h"
#include "ui/designstyle.h"
#include "ui/fixedwindow.h"
#include "ui/focusorder.h"
#include "ui/labellook.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/placement.h"
#include "ui/pngicon.h"
#include "ui/sscommand.h"
#include "ui/sspanel.h"
#include "ui/twips.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QTimer>
#include <QWindow>

#include <utility>

namespace {

namespace names = objectnames::form1;

// A title bar with the system menu, minimize and close, but no maximize:
// the window keeps its one size.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

} // namespace

// The icons are compiled into this library; a static library's resources
// must be registered by name.
static void registerIcons()
{
    Q_INIT_RESOURCE(ripstatn);
}

Form1::Form1(QWidget *parent)
    : QMainWindow(parent, kWindowFlags)
{
    registerIcons();
    setObjectName(names::kWindow);
    setWindowTitle(kProgramTitle + QStringLiteral(" 1.6b"));
    setWindowIcon(pngIcon(QStringLiteral(":/ripstatn/ripstatn.png")));
    useWindowGrey(this);

    m_aboutAction = menuBar()->addAction(QStringLiteral("&About..."));
    m_aboutAction->setObjectName(names::kAboutMenu);

    auto *client = new QWidget(this);
    client->setObjectName(names::kClient);
    client->setFixedSize(twips::size(4575, 3810));
    setCentralWidget(client);
    createControls(client);
    useDesignStyle();
    setFocusOrder();
    m_trackList->setFocus();

    // The window is as large as its menu bar and client area, and no larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    fixedwindow::placeClientArea(this, 1995, 2130);
    fixedwindow::keepFixedSize(this);

    connect(m_cdPlayerButton, &SSCommand::clicked, this, &Form1::launchCdPlayer);
    connect(m_trackInfoButton, &SSCommand::clicked, this, &Form1::trackInfo);
    connect(m_beginButton, &QPushButton::clicked, this, &Form1::begin);
    connect(m_trackList, &QListWidget::itemSelectionChanged, this, &Form1::trackSelectionChanged);
    connect(m_aboutAction, &QAction::triggered, this, [this] { showAboutWindow(this); });
    connect(qApp, &QGuiApplication::focusWindowChanged, this, &Form1::focusWindowChanged);
}

void Form1::createControls(QWidget *client)
{
    m_editWavFilesFrame = placeControl(new QGroupBox(client), names::kEditWavFilesFrame, twips::rect(120, 2610, 4335, 405),
                                sansSerif(8.25, false));
    m_editWavFilesBox =
        placeControl(new QCheckBox(QStringLiteral("Edit WAV files between ripping and encoding"), m_editWavFilesFrame),
              names::kEditWavFilesBox, twips::rect(420, 120, 3495, 255), sansSerif(8.25, false));

    m_trackList = placeControl(new QListWidget(client), names::kTrackList, twips::rect(120, 570, 1335, 2010),
                        sansSerif(8.25, false));
    m_trackList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (int track = 1; track <= kTrackListEntries; ++track)
        m_trackList->addItem(QStringLiteral("\u00a9----Track %1").arg(track));

    m_commandLineFrame = placeControl(new QGroupBox(QStringLiteral("Command Line last used"), client),
                               names::kCommandLineFrame, twips::rect(120, 3030, 4335, 645), sansSerif(8.25, true));
    m_commandLineLabel = placeControl(new QLabel(m_commandLineFrame), names::kCommandLineLabel,
                               twips::rect(60, 240, 4140, 375), sansSerif(8.25, false));
    m_commandLineLabel->setWordWrap(true);
    m_commandLineLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // Made before Begin, so that it lies behind it as a raised border.
    m_beginPanel = placeControl(new SSPanel(client), names::kBeginPanel, twips::rect(2760, 1845, 1695, 750),
                         sansSerif(8.25, false));
    m_beginPanel->setOuterBevel(SSPanel::Raised);
    m_beginPanel->setBevelWidth(2);

    m_beginButton = placeControl(new QPushButton(QStringLiteral(">&Begin"), client), names::kBeginButton,
                          twips::rect(2820, 1905, 1575, 630), designFont(QStringLiteral("Revel Medium"), 18, true));

    // Its top edge lies just above the client area, under the menu bar.
    m_bitrateFrame = placeControl(new QGroupBox(QStringLiteral("Bitrate"), client), names::kBitrateFrame,
                           twips::rect(1560, -45, 1095, 2640), sansSerif(9.75, false));
    for (const Bitrate &bitrate : kBitrates) {
        const int fromTop = int(kBitrates.size()) - bitrate.code; // br11 first
        m_bitrateButtons[bitrate.code - 1] =
            placeControl(new QRadioButton(QString::fromLatin1(bitrate.caption), m_bitrateFrame), bitrate.buttonName(),
                  twips::rect(120, 240 + 210 * fromTop, 855, 195), sansSerif(8.25, false));
    }
    selectBitrate(kDefaultBitrateCode);
    focusorder::tabStopOnChecked(QList<QRadioButton *>(m_bitrateButtons.begin(), m_bitrateButtons.end()));

    m_trackInfoButton = placeControl(new SSCommand(QStringLiteral("Track Info"), client), names::kTrackInfoButton,
                              twips::rect(2760, 900, 1695, 705), sansSerif(9.75, true));
    m_cdPlayerButton = placeControl(new SSCommand(QStringLiteral("Win CD-Player"), client), names::kCdPlayerButton,
                             twips::rect(2760, 60, 1695, 765), sansSerif(9.75, true));
    m_trackInfoButton->setIcon(pngIcon(QStringLiteral(":/ripstatn/trackinfo.png")));
    m_cdPlayerButton->setIcon(pngIcon(QStringLiteral(":/ripstatn/cdplayer.png")));
    for (SSCommand *command : {m_trackInfoButton, m_cdPlayerButton})
        command->setIconSize(QSize(32, 32));

    m_trackListLabel = placeControl(
        new BorderedLabel(QStringLiteral(" Choose Track(s)"), QColor(0, 0, 192), QColor(224, 224, 224), client),
        names::kTrackListLabel, twips::rect(120, 90, 1335, 315), designFont(QStringLiteral("Arial"), 8.25));
    m_trackListLabel->setIndent(0); // the caption's leading blank is its margin
    m_trackListLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // The label names the list for screen readers. A list view takes its
    // accessible name only from its own property, not from a label's buddy.
    m_trackListLabel->setBuddy(m_trackList);
    m_trackList->setAccessibleName(m_trackListLabel->text().trimmed());
}

void Form1::useDesignStyle()
{
    // The frames' titles sit on their lines and Begin has a flat grey face,
    // as the layout was drawn for.
    auto *style = new DesignStyle;
    style->setParent(this);
    for (QWidget *control :
         std::initializer_list<QWidget *>{m_bitrateFrame, m_editWavFilesFrame, m_commandLineFrame, m_beginButton})
        control->setStyle(style);
}

void Form1::setFocusOrder()
{
    // The track list, Begin, Win CD-Player, Track Info, the bitrate group
    // (Tab enters it at the selected button), the check box.
    QList<QWidget *> order = {m_trackList, m_beginButton, m_cdPlayerButton, m_trackInfoButton};
    for (auto button = m_bitrateButtons.rbegin(); button != m_bitrateButtons.rend(); ++button)
        order.append(*button);
    order.append(m_editWavFilesBox);
    focusorder::setTabOrder(order);
}

void Form1::showMessage(const QString &text)
{
    messagebox::show(text, isVisible() ? this : nullptr);
}

void Form1::selectBitrate(qint16 code)
{
    // A code no button has (0, 12) leaves the selection as it is.
    if (code >= 1 && code <= qint16(m_bitrateButtons.size()))
        m_bitrateButtons[code - 1]->setChecked(true);
}

qint16 Form1::selectedBitrateCode() const
{
    for (const Bitrate &bitrate : kBitrates) {
        if (m_bitrateButtons[bitrate.code - 1]->isChecked())
            return bitrate.code;
    }
    return kDefaultBitrateCode; // not reached: one button of the group is always selected
}

bool Form1::runCheck(ConfigCheck check)
{
    const CheckDecision decision = decideCheck(check, inspectConfig(linesChecked(check)), selectedBitrateCode());
    if (!decision.message.isEmpty())
        showMessage(decision.message);
    if (decision.bitrateToSelect)
        selectBitrate(*decision.bitrateToSelect);
    if (decision.recordToWrite) {
        if (const platform::Status written = writeConfig(*decision.recordToWrite); !written)
            showMessage(written.error());
    }
    return decision.endProgram;
}

bool Form1::startCheck()
{
    // Before the window is shown: main() ends the program.
    return !runCheck(ConfigCheck::Start);
}

void Form1::focusCheck()
{
    if (runCheck(ConfigCheck::Focus))
        endProgram();
}

void Form1::endCheck()
{
    if (runCheck(ConfigCheck::End))
        endProgram();
}

void Form1::activationSweep()
{
    if (const platform::Status swept = sweepTempFolder(); !swept)
        showMessage(swept.error());
}

void Form1::launchCdPlayer()
{
    if (const platform::Status launched = platform::launchDetached(QStringLiteral("cdplayer")); !launched)
        showMessage(launched.error());
}

void Form1::trackSelectionChanged()
{
    if (m_deselecting || m_cdCheckDue)
        return;
    // Once the list has handled the click or key in full: one key press may
    // change the selection twice, and the check runs once for it.
    m_cdCheckDue = true;
    QTimer::singleShot(0, this, [this] {
        m_cdCheckDue = false;
        cdCheck();
    });
}

void Form1::cdCheck()
{
    // The check waits for the drive with the window's events processed
    // (clicks and keys held back): a timer that changes the selection
    // meanwhile gets no second check, as the one under way answers for the
    // same drive and its outcome applies to the whole selection.
    if (m_cdChecking)
        return;
    CdCheckOutcome outcome;
    {
        const QScopedValueRollback<bool> checking(m_cdChecking, true);
        outcome = checkForAudioCd();
    }
    if (outcome.kind == CdCheckOutcome::Fault) {
        showMessage(outcome.fault);
        return;
    }
    if (outcome.kind != CdCheckOutcome::NoAudioCd)
        return;
    FrmCDerror window(this);
    connect(&window, &FrmCDerror::selectionGivenUp, this, &Form1::deselectAllTracks);
    connect(&window, &FrmCDerror::exitChosen, this, &Form1::endProgram);
    window.exec();
}

void Form1::trackInfo()
{
    const QList<int> tracks = selectedTracks();
    if (tracks.isEmpty()) {
        showMessage(QStringLiteral("You must select at least 1 track to get info on."));
        return;
    }
    const platform::Result<ConfigRecord> config = readConfig(kConfigShortReadLines);
    if (!config) {
        showMessage(config.error());
        return;
    }
    for (int track : tracks) {
        const QString command = trackInfoCommand(config->cddaFolder.toString(), track);
        setCommandLine(command);
        // cdda reports on the drive chosen in setup, as the job rips it.
        platform::ConsoleTask task = platform::ConsoleTask::commandLine(command);
        task.cdDrive = cdDriveOf(config->cdDrive.toString());
        // Each run lives on its own; a launch that fails is reported, and
        // the other tracks are still tried.
        if (const platform::Status started = platform::startInConsole(task, QString()); !started)
            showMessage(started.error());
    }
}

void Form1::begin()
{
    if (selectedTracks().isEmpty()) {
        showMessage(QStringLiteral("You must select at least 1 track to encode."));
        return;
    }
    const platform::Result<ConfigRecord> config = readConfig();
    if (!config) {
        showMessage(config.error());
        return;
    }
    ConfigRecord withBitrate = config.value();
    withBitrate.bitrateCode = selectedBitrateCode();
    if (const platform::Status written = writeConfig(withBitrate); !written) {
        showMessage(written.error());
        return;
    }
    FrmEncoding window(selectedTracks(), waitTicked(), this);
    connect(&window, &FrmEncoding::commandLineShown, this, &Form1::setCommandLine);
    window.exec();
}

void Form1::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    emit programEnded();
}

QList<int> Form1::selectedTracks() const
{
    QList<int> tracks;
    for (int row = 0; row < m_trackList->count(); ++row) {
        if (m_trackList->item(row)->isSelected())
            tracks.append(row + 1);
    }
    return tracks;
}

int Form1::selectedTrackCount() const
{
    return int(selectedTracks().size());
}

void Form1::deselectAllTracks()
{
    const QScopedValueRollback<bool> deselecting(m_deselecting, true);
    m_trackList->clearSelection();
}

bool Form1::waitTicked() const
{
    return m_editWavFilesBox->isChecked();
}

void Form1::setCommandLine(const QString &text)
{
    m_commandLineLabel->setText(text);
}

void Form1::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // After the window has been painted: the user sees it at once, and a
    // message about the sweep has a window under it.
    if (m_activation.shown())
        m_sweepAfterPaint = true;
}

void Form1::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // Queued, so that it runs once the controls, painted after the window,
    // are on the screen too.
    if (std::exchange(m_sweepAfterPaint, false))
        QTimer::singleShot(0, this, &Form1::activationSweep);
}

void Form1::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !anyControlTakesFocus()) {
        // Only when none of its controls can take the focus does the window
        // hold it itself.
        setFocus(Qt::ActiveWindowFocusReason);
    }
}

bool Form1::anyControlTakesFocus() const
{
    const QList<QWidget *> controls = centralWidget()->findChildren<QWidget *>();
    return std::any_of(controls.begin(), controls.end(), [this](const QWidget *control) {
        return (control->focusPolicy() & Qt::TabFocus) && control->isEnabledTo(this) && control->isVisibleTo(this);
    });
}

void Form1::focusInEvent(QFocusEvent *event)
{
    QMainWindow::focusInEvent(event);
    focusCheck();
}

void Form1::focusOutEvent(QFocusEvent *event)
{
    QMainWindow::focusOutEvent(event);
    // Switching to another program or opening a menu is no loss of focus
    // that ends the program.
    if (event->reason() != Qt::ActiveWindowFocusReason && event->reason() != Qt::PopupFocusReason)
        endCheck();
}

void Form1::closeEvent(QCloseEvent *event)
{
    // The end check never refuses a close.
    if (!m_ending)
        endCheck();
    event->accept();
}

ActivationRule::Focus Form1::classify(QWindow *window) const
{
    using Focus = ActivationRule::Focus;
    if (!window)
        return Focus::OtherProgram;
    if (window == windowHandle())
        return Focus::MainWindow;
    if (window->type() == Qt::Popup || window->type() == Qt::ToolTip)
        return Focus::MessageBox;
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto owner = std::find_if(windows.begin(), windows.end(),
                                    [window](const QWidget *w) { return w->windowHandle() == window; });
    if (owner != windows.end() && qobject_cast<QMessageBox *>(*owner))
        return Focus::MessageBox;
    return Focus::OtherWindow;
}

void Form1::focusWindowChanged(QWindow *window)
{
    // Queued: the sweep may show a message box, which should not open in
    // the middle of a focus change.
    if (m_activation.focusChanged(classify(window)))
        QTimer::singleShot(0, this, &Form1::activationSweep);
}

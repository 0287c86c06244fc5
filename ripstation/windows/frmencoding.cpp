#include "ripstation/windows/frmencoding.h"

#include "platform/dos/hostfolder.h"
#include "ripstation/tempfiles.h"
#include "ripstation/windows/objectnames.h"
#include "ui/designfont.h"
#include "ui/fixedwindow.h"
#include "ui/labellook.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/placement.h"
#include "ui/pngicon.h"
#include "ui/sspanel.h"
#include "ui/twips.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>

namespace {

namespace names = objectnames::encoding;

// A title bar with the system menu, minimize and close, but no maximize.
constexpr Qt::WindowFlags kWindowFlags = Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

struct IndicatorStyle
{
    QColor caption;
    SSPanel::Bevel bevel;
    SSPanel::Font3D lettering;
    const char *state; // for screen readers
};

IndicatorStyle styleOf(IndicatorLook look)
{
    switch (look) {
    case IndicatorLook::Pending:
        return {paletteColor(PaletteColour::Maroon), SSPanel::Raised, SSPanel::Flat, "pending"};
    case IndicatorLook::Running:
        return {paletteColor(PaletteColour::Navy), SSPanel::Inset, SSPanel::RaisedLight, "running"};
    case IndicatorLook::Finished:
        return {paletteColor(PaletteColour::Green), SSPanel::Raised, SSPanel::InsetLight, "finished"};
    }
    return {};
}

void showLook(SSPanel *indicator, const IndicatorStyle &style)
{
    indicator->setCaptionColor(style.caption);
    indicator->setOuterBevel(style.bevel);
    indicator->setFont3D(style.lettering);
    indicator->setAccessibleDescription(QString::fromLatin1(style.state));
}

const QString kClosingNotice = QStringLiteral("This window will close when the console window is closed.");

} // namespace

FrmEncoding::FrmEncoding(const QList<int> &tracks, bool pauseForEdit, QWidget *mainWindow)
    : QDialog(mainWindow, kWindowFlags), m_mainWindow(mainWindow), m_pauseForEdit(pauseForEdit), m_job(tracks)
{
    setObjectName(names::kWindow);
    setWindowTitle(QStringLiteral("Encoding Songs. . ."));
    setWindowIcon(pngIcon(QStringLiteral(":/ripstatn/ripstatn.png")));
    setModal(true);
    useWindowGrey(this);
    setAutoFillBackground(true);
    setFixedSize(twips::size(3615, 1875));
    createControls();
    // The position is that of the client area; the window manager's frame lies round it.
    move(twips::toPixels(2550), twips::toPixels(2715));
    fixedwindow::keepFixedSize(this, [this](Qt::WindowStates state) { takeMainWindowAlong(state); });

    connect(m_encodeButton, &QPushButton::clicked, this, &FrmEncoding::encodeClicked);
    connect(&m_job, &Job::stageChanged, this, &FrmEncoding::showStage);
    connect(&m_job, &Job::commandLineShown, this, &FrmEncoding::commandLineShown);
    connect(&m_job, &Job::notice, this, &FrmEncoding::showMessage);
    connect(&m_job, &Job::ended, this, &FrmEncoding::jobEnded);
}

void FrmEncoding::createControls()
{
    m_instructions = placeControl(
        new BorderedLabel(QStringLiteral("Ripstation will continue as you exit from each completed program. CTRL-C "
                                         "will end either."),
                          Qt::black, QColor(224, 224, 224), this),
        names::kInstructions, twips::rect(120, 120, 3375, 1215),
        designFont(QStringLiteral("Nimrod"), 12, true));
    m_instructions->setAlignment(Qt::AlignCenter);
    m_instructions->setWordWrap(true);

    // Made after the text, so that it lies over it.
    m_encodeButton = placeControl(new QPushButton(QStringLiteral("Encode"), this), names::kEncodeButton,
                                  twips::rect(1020, 630, 1575, 495),
                                  sansSerif(12, true));
    m_encodeButton->hide();

    const char *const captions[] = {"1--Rip", "2--Encode", "3--Cleanup"};
    const int lefts[] = {120, 1320, 2520};
    for (int i = 0; i < 3; ++i) {
        SSPanel *indicator = placeControl(new SSPanel(this), names::kStageIndicators[i],
                                          twips::rect(lefts[i], 1410, 975, 375),
                                          designFont(QStringLiteral("Phinster"), 7.5, true));
        indicator->setCaption(QString::fromLatin1(captions[i]));
        indicator->setFaceColor(paletteColor(PaletteColour::LightGrey));
        m_indicators[i] = indicator;
    }
    // At the start the lights show the colours they were drawn in, a shade
    // lighter than those of the stages.
    IndicatorStyle running = styleOf(IndicatorLook::Running);
    running.caption = QColor(0, 0, 192);
    IndicatorStyle pending = styleOf(IndicatorLook::Pending);
    pending.caption = QColor(192, 0, 0);
    showLook(m_indicators[0], running);
    showLook(m_indicators[1], pending);
    showLook(m_indicators[2], pending);

    const int arrowLefts[] = {1125, 2325};
    for (int i = 0; i < 2; ++i) {
        QLabel *arrow = placeControl(new QLabel(QStringLiteral("->"), this), names::kArrows[i],
                                     twips::rect(arrowLefts[i], 1470, 210, 240),
                                     sansSerif(9.75, true));
        arrow->adjustSize(); // sized to its text
    }
}

void FrmEncoding::changeEvent(QEvent *event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_activated) {
        // The job runs on the first activation only: coming back from a
        // console window or a sound editor starts nothing.
        m_activated = true;
        startJob();
    }
}

void FrmEncoding::takeMainWindowAlong(Qt::WindowStates state)
{
    // Minimized, the main window goes with it; back to normal, both come
    // back. (A maximized window returns to normal at its one size.)
    if (state & Qt::WindowMinimized) {
        if (!m_mainWindow->isMinimized())
            m_mainWindow->showMinimized();
        return;
    }
    if (!(state & (Qt::WindowMaximized | Qt::WindowFullScreen)) && m_mainWindow->isMinimized())
        m_mainWindow->showNormal();
}

void FrmEncoding::startJob()
{
    // Once the activation has been handled: the job may show a message box.
    QMetaObject::invokeMethod(
        this, [this] { m_job.start(m_pauseForEdit); }, Qt::QueuedConnection);
}

void FrmEncoding::encodeClicked()
{
    m_encodeButton->hide();
    m_job.encode();
}

void FrmEncoding::showStage(Job::Stage stage)
{
    const std::array<IndicatorLook, 3> looks = indicatorLooks(stage);
    for (int i = 0; i < 3; ++i)
        showLook(m_indicators[i], styleOf(looks[i]));
    if (stage == Job::Stage::EditPause) {
        m_encodeButton->show();
        showMessage(platform::withHostFolder(
            QStringLiteral("Go to ") + m_job.tempFolder() + QStringLiteral(" to edit the WAVs."), m_job.tempFolder()));
        m_encodeButton->setFocus();
    }
}

void FrmEncoding::jobEnded(const QString &message)
{
    if (!message.isEmpty())
        showMessage(message);
    close();
}

void FrmEncoding::done(int result)
{
    m_job.stop();
    if (m_job.isRunning()) {
        // The job ends when the console run has ended; then the window closes.
        m_instructions->setText(kClosingNotice);
        return;
    }
    exitRoutine();
    QDialog::done(result);
}

void FrmEncoding::exitRoutine()
{
    if (const platform::Status swept = m_job.sweepOnExit(); !swept)
        showMessage(swept.error());
}

void FrmEncoding::showMessage(const QString &text)
{
    messagebox::show(text, this);
}

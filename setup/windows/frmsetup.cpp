#include "setup/windows/frmsetup.h"

#include "about/windows/formabout.h"
#include "settings/config.h"
#include "settings/settingsfiles.h"
#include "settings/settingsline.h"
#include "settings/tempsettings.h"
#include "setup/savesettings.h"
#include "setup/windows/objectnames.h"
#include "ui/designfont.h"
#include "ui/designstyle.h"
#include "ui/drivelist.h"
#include "ui/filelist.h"
#include "ui/fixedwindow.h"
#include "ui/focusorder.h"
#include "ui/folderlist.h"
#include "ui/labellook.h"
#include "ui/messagebox.h"
#include "ui/palette.h"
#include "ui/placement.h"
#include "ui/pngicon.h"
#include "ui/sspanel.h"
#include "ui/tabcontrol.h"
#include "ui/twips.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTabBar>

namespace {

namespace names = objectnames::setup;

constexpr int kCddaPage = 0;
constexpr int kL3encPage = 1;

const QColor kWindowGrey = paletteColor(PaletteColour::LightGrey);
const QColor kPanelCaption(64, 64, 64);
const QColor kTitleGrey(224, 224, 224);
const QColor kNavy(0, 0, 128);
const QColor kBlue(0, 0, 255);

// Setup reads no settings file, so a user who opens it again finds the
// defaults, not what was saved; the tips of the title and of OK say so.
const QString kDefaultsEachTime =
    QStringLiteral("Setup opens with its defaults each time: it reads no settings file.");
const QString kTitleTip = kDefaultsEachTime + QStringLiteral("\nTo change a setting, set them all and press OK.");
const QString kOkTip = kDefaultsEachTime
                       + QStringLiteral("\nOK saves every setting shown here into ripstatn.cfg and ripstemp.cfg,\n"
                                        "replacing all that was saved before.");
const QString kCancelTip = QStringLiteral("Ends Setup without saving: the settings saved before stay as they were.");

// A title bar with the system menu, minimize and close, but no maximize:
// the window keeps its one size.
constexpr Qt::WindowFlags kWindowFlags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                                         | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint;

// Setup's captions are bold 8.25-point sans-serif unless a control has a
// font of its own.
QFont captionFont()
{
    return sansSerif(8.25, true);
}

QFont panelCaptionFont(double points)
{
    return designFont(QStringLiteral("Arial"), points, true);
}

SSPanel *captionedPanel(SSPanel *panel, const QString &caption)
{
    panel->setCaption(caption);
    panel->setCaptionColor(kPanelCaption);
    panel->setFaceColor(kWindowGrey);
    panel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return panel;
}

// The room a check box or option button gives its caption beside its mark.
QRect captionRoom(const QAbstractButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const bool radio = qobject_cast<const QRadioButton *>(button) != nullptr;
    return button->style()->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents,
                                           &option, button);
}

// The caption broken into lines at blanks, each as wide as the room, as
// the old check boxes wrapped theirs.
QStringList wrappedLines(const QFontMetrics &metrics, const QString &caption, int room)
{
    QStringList lines;
    for (const QString &word : caption.split(u' ')) {
        if (!lines.isEmpty() && metrics.horizontalAdvance(lines.last() + u' ' + word) <= room)
            lines.last() += u' ' + word;
        else
            lines.append(word);
    }
    return lines;
}

// The substitute face is set a little narrower, step by step, where a
// caption drawn for the old face would not fit its control at its fixed
// size: on `lines` lines, inside the room beside the mark.
void fitCaption(QAbstractButton *button, const QString &caption, int lines = 1)
{
    constexpr int kNarrowest = 76; // percent of the face's normal width
    QFont font = button->font();
    for (int stretch = font.stretch();; stretch -= 2) {
        font.setStretch(stretch);
        button->setFont(font);
        const QFontMetrics metrics(font);
        const QRect room = captionRoom(button);
        const QStringList wrapped = wrappedLines(metrics, caption, room.width());
        const QString text = wrapped.join(u'\n');
        const bool fits = wrapped.size() <= lines
                          && room.contains(metrics.boundingRect(room, Qt::AlignLeft | Qt::AlignVCenter, text));
        if (fits || stretch <= kNarrowest) {
            button->setText(text);
            return;
        }
    }
}

} // namespace

// The artwork is compiled into this library; a static library's resources
// must be registered by name.
static void registerArtwork()
{
    Q_INIT_RESOURCE(setup);
}

FrmSetup::FrmSetup(QWidget *parent, PageBuilding pages)
    : QMainWindow(parent, kWindowFlags)
{
    registerArtwork();
    setObjectName(names::kWindow);
    setWindowTitle(QStringLiteral("Setup Ripstation"));
    setWindowIcon(pngIcon(QStringLiteral(":/setup/setup.png")));
    useWindowGrey(this);

    m_aboutAction = menuBar()->addAction(QStringLiteral("&About..."));
    m_aboutAction->setObjectName(names::kAboutMenu);
    connect(m_aboutAction, &QAction::triggered, this, [this] { showAboutWindow(this); });

    auto *client = new QWidget(this);
    client->setObjectName(names::kClient);
    client->setFixedSize(twips::size(6495, 4305));
    setCentralWidget(client);

    // The strip's panel lies behind the tab control's lower edge and behind
    // the pictures and buttons that stand on it.
    m_bottomPanel = placeControl(new SSPanel(client), names::kBottomPanel, twips::rect(0, 3585, 6495, 720),
                                 captionFont());
    m_tabs = placeControl(new TabControl(client), names::kTabs, twips::rect(0, 30, 6495, 3615),
                          designFont(kDecorativeDisplayFace, 12, true));
    // The row of tabs ends above the pages' first controls.
    m_tabs->setTabHeight(twips::toPixels(405));
    m_designStyle = new DesignStyle;
    m_designStyle->setParent(this);
    const QString cddaCaption = QStringLiteral("Setup CDDA");
    QWidget *cddaPage = pages == PageBuilding::BehindWhenShown
                            ? m_tabs->addPage(cddaCaption, [this](QWidget *page) { buildCddaPage(page); })
                            : m_tabs->addPage(cddaCaption);
    createL3encPage(m_tabs->addPage(QStringLiteral("Setup L3ENC")));
    m_tabs->setCurrentIndex(kL3encPage);
    createBottomStrip(client);
    if (pages == PageBuilding::AllNow)
        buildCddaPage(cddaPage);

    useDesignStyle({m_mixFrame, m_okButton, m_cancelButton});
    setFocusOrder();
    connectChains();
    watchFilling({m_l3encFolders, m_mp3Folders}, {m_l3encFile});
    m_l3encDrives->setFocus();

    // The window is as large as its menu bar and client area, and no larger.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    fixedwindow::placeClientArea(this, 1275, 2640);
    fixedwindow::keepFixedSize(this);
}

void FrmSetup::createBottomStrip(QWidget *client)
{
    m_titleLabel = placeControl(new BorderedLabel(QStringLiteral("Setup"), kNavy, kTitleGrey, m_bottomPanel), names::kTitle,
                                twips::rect(720, 95, 1935, 540), designFont(kDecorativeDisplayFace, 24, true, true));
    m_titleLabel->setAlignment(Qt::AlignCenter);
    m_titleLabel->setToolTip(kTitleTip);

    const QPixmap emblem = pngPixmap(QStringLiteral(":/setup/emblem.png"));
    m_leftEmblem = placeControl(new QLabel(client), names::kLeftEmblem, twips::rect(120, 3680, 540, 540),
                                captionFont());
    m_rightEmblem = placeControl(new QLabel(client), names::kRightEmblem, twips::rect(2730, 3680, 540, 540),
                                 captionFont());
    for (QLabel *picture : {m_leftEmblem, m_rightEmblem}) {
        picture->setPixmap(emblem);
        picture->setScaledContents(true);
        picture->setAccessibleName(QStringLiteral("Ripstation emblem"));
    }

    m_okButton = placeControl(new QPushButton(QStringLiteral("&OK"), client), names::kOkButton,
                              twips::rect(3720, 3680, 1215, 540), sansSerif(13.5, true));
    m_cancelButton = placeControl(new QPushButton(QStringLiteral("&Cancel"), client), names::kCancelButton,
                                  twips::rect(5160, 3680, 1215, 540), sansSerif(13.5, true));
    m_okButton->setToolTip(kOkTip);
    m_cancelButton->setToolTip(kCancelTip);
    connect(m_okButton, &QPushButton::clicked, this, &FrmSetup::save);
    connect(m_cancelButton, &QPushButton::clicked, this, &FrmSetup::cancel);
}

void FrmSetup::buildCddaPage(QWidget *page)
{
    createCddaPage(page);
    showToolInBlue(m_cddaFile);
    nameForScreenReaders(m_cddaDrives, m_cddaPanel, QStringLiteral("drive"));
    nameForScreenReaders(m_cddaFolders, m_cddaPanel, QStringLiteral("folder"));
    nameForScreenReaders(m_cddaFile, m_cddaPanel, QStringLiteral("cdda.exe"));
    nameForScreenReaders(m_cdDrives, m_cdDrivePanel, QStringLiteral("drive"));
    useDesignStyle({m_driverFrame, m_tempFrame, m_deviceFrame});
    connectCddaChains();
    watchFilling({m_cddaFolders}, {m_cddaFile});
    setFocusOrder();
}

void FrmSetup::createCddaPage(QWidget *page)
{
    m_cddaPanel = captionedPanel(placeControl(new SSPanel(page), names::kCddaPanel,
                                              twips::rect(180, 480, 3015, 2895), panelCaptionFont(12)),
                                 QStringLiteral("CDDA's Location"));
    m_cddaDrives = placeControl(new DriveList(page), names::kCddaDrives, twips::rect(300, 795, 2775, 315),
                                captionFont());
    m_cddaFolders = placeControl(new FolderList(page), names::kCddaFolders, twips::rect(300, 1140, 2775, 1830),
                                 captionFont());
    m_cddaFile = placeControl(new FileList(QStringLiteral("cdda.exe"), page), names::kCddaFile,
                              twips::rect(300, 3000, 2775, 255), captionFont());

    m_cdDrivePanel = captionedPanel(placeControl(new SSPanel(page), names::kCdDrivePanel,
                                                 twips::rect(3300, 480, 3015, 735), panelCaptionFont(11.25)),
                                    QStringLiteral("CD-ROM Drive"));
    m_cdDrives = placeControl(new DriveList(page), names::kCdDrives, twips::rect(3420, 780, 2775, 315),
                              captionFont());

    m_driverFrame = placeControl(new QGroupBox(QStringLiteral("CD-ROM Driver"), page), names::kDriverFrame,
                                 twips::rect(3300, 1290, 1575, 945), captionFont());
    m_scsiButton = placeControl(new QRadioButton(QStringLiteral("SCSI (ASPI)"), m_driverFrame), names::kScsiButton,
                                twips::rect(120, 210, 1125, 195), captionFont());
    m_ideButton = placeControl(new QRadioButton(QStringLiteral("IDE (MSCDEX)"), m_driverFrame),
                               names::kIdeButton, twips::rect(120, 450, 1335, 195), captionFont());
    m_atapiButton = placeControl(new QRadioButton(QStringLiteral("Win95 ATAPI"), m_driverFrame),
                                 names::kAtapiButton, twips::rect(120, 690, 1305, 195), captionFont());
    m_scsiButton->setChecked(true);

    m_tempFrame = placeControl(new QGroupBox(QStringLiteral("Temp Dir."), page), names::kTempFrame,
                               twips::rect(4920, 1290, 1395, 585), captionFont());
    m_tempFolderBox = placeControl(new QLineEdit(QStringLiteral("c:\\windows\\temp"), m_tempFrame),
                                   names::kTempFolderBox, twips::rect(90, 240, 1215, 285), captionFont());
    m_tempFolderBox->setAccessibleName(m_tempFrame->title());

    m_skipCdBox = placeControl(new QCheckBox(page), names::kSkipCdBox, twips::rect(5040, 1920, 1245, 615),
                               captionFont());
    const QString skipCaption = QStringLiteral("Skip Ripstation CD checking");
    fitCaption(m_skipCdBox, skipCaption, 2);
    m_skipCdBox->setAccessibleName(skipCaption);
    m_jitterBox = placeControl(new QCheckBox(QStringLiteral("Jitter Correction"), page), names::kJitterBox,
                               twips::rect(3300, 2280, 1695, 255), captionFont());
    m_jitterBox->setChecked(true);

    m_deviceFrame = placeControl(new QGroupBox(QStringLiteral("SCSI CD Device #"), page), names::kDeviceFrame,
                                 twips::rect(3780, 2580, 1875, 825), captionFont());
    m_defaultDeviceButton = placeControl(new QRadioButton(QStringLiteral("Default"), m_deviceFrame),
                                         names::kDefaultDeviceButton, twips::rect(120, 240, 975, 195), captionFont());
    m_setDeviceButton = placeControl(new QRadioButton(QStringLiteral("Device #:"), m_deviceFrame),
                                     names::kSetDeviceButton, twips::rect(120, 480, 975, 195), captionFont());
    m_deviceBox = placeControl(new QLineEdit(QStringLiteral("0"), m_deviceFrame), names::kDeviceBox,
                               twips::rect(1140, 450, 495, 285), captionFont());
    m_deviceBox->setAccessibleName(QStringLiteral("Device #"));
    m_defaultDeviceButton->setChecked(true);
    m_deviceBox->setEnabled(false);

    m_tempFolderBox->setCursorPosition(0); // shows the start of a text longer than the box
    for (QAbstractButton *button : std::initializer_list<QAbstractButton *>{
             m_scsiButton, m_ideButton, m_atapiButton, m_jitterBox, m_defaultDeviceButton, m_setDeviceButton})
        fitCaption(button, button->text());
    focusorder::tabStopOnChecked({m_scsiButton, m_ideButton, m_atapiButton});
    focusorder::tabStopOnChecked({m_defaultDeviceButton, m_setDeviceButton});
}

void FrmSetup::createL3encPage(QWidget *page)
{
    m_l3encPanel = captionedPanel(placeControl(new SSPanel(page), names::kL3encPanel,
                                               twips::rect(180, 480, 3015, 2655), panelCaptionFont(12)),
                                  QStringLiteral("L3ENC's Location"));
    m_l3encDrives = placeControl(new DriveList(page), names::kL3encDrives, twips::rect(300, 780, 2775, 315),
                                 captionFont());
    m_l3encFolders = placeControl(new FolderList(page), names::kL3encFolders,
                                  twips::rect(300, 1140, 2775, 1605), captionFont());
    m_l3encFile = placeControl(new FileList(QStringLiteral("l3enc.exe"), page), names::kL3encFile,
                               twips::rect(300, 2760, 2775, 255), captionFont());

    m_mp3Panel = captionedPanel(placeControl(new SSPanel(page), names::kMp3Panel,
                                             twips::rect(3300, 480, 3015, 2175), panelCaptionFont(12)),
                                QStringLiteral("MP3 Destination"));
    m_mp3Drives = placeControl(new DriveList(page), names::kMp3Drives, twips::rect(3420, 780, 2775, 315),
                               captionFont());
    m_mp3Folders = placeControl(new FolderList(page), names::kMp3Folders, twips::rect(3420, 1140, 2775, 1380),
                                captionFont());

    m_highQualityBox = placeControl(new QCheckBox(QStringLiteral("High Quality (-hq)"), page),
                                    names::kHighQualityBox, twips::rect(3480, 2805, 1590, 255), captionFont());
    m_crcBox = placeControl(new QCheckBox(QStringLiteral("CRC Checking"), page), names::kCrcBox,
                            twips::rect(3480, 3165, 1335, 255), captionFont());

    m_mixFrame = placeControl(new QGroupBox(QStringLiteral("Mix"), page), names::kMixFrame,
                              twips::rect(5340, 2730, 975, 735), sansSerif(9.75, false));
    m_stereoButton = placeControl(new QRadioButton(QStringLiteral("Stereo"), m_mixFrame), names::kStereoButton,
                                  twips::rect(120, 240, 765, 195), captionFont());
    m_monoButton = placeControl(new QRadioButton(QStringLiteral("Mono"), m_mixFrame), names::kMonoButton,
                                twips::rect(120, 480, 735, 195), captionFont());
    m_stereoButton->setChecked(true);
    for (QAbstractButton *button :
         std::initializer_list<QAbstractButton *>{m_highQualityBox, m_crcBox, m_stereoButton, m_monoButton})
        fitCaption(button, button->text());
    focusorder::tabStopOnChecked({m_stereoButton, m_monoButton});

    showToolInBlue(m_l3encFile);
    nameForScreenReaders(m_l3encDrives, m_l3encPanel, QStringLiteral("drive"));
    nameForScreenReaders(m_l3encFolders, m_l3encPanel, QStringLiteral("folder"));
    nameForScreenReaders(m_l3encFile, m_l3encPanel, QStringLiteral("l3enc.exe"));
    nameForScreenReaders(m_mp3Drives, m_mp3Panel, QStringLiteral("drive"));
    nameForScreenReaders(m_mp3Folders, m_mp3Panel, QStringLiteral("folder"));
}

void FrmSetup::showToolInBlue(FileList *file)
{
    // The file lists offer nothing to choose: they show the tool's name in
    // blue, or nothing.
    QPalette blue = file->palette();
    blue.setColor(QPalette::Text, kBlue);
    blue.setColor(QPalette::Base, kWindowGrey);
    file->setPalette(blue);
}

void FrmSetup::nameForScreenReaders(QWidget *list, const SSPanel *panel, const QString &what)
{
    // The lists are named for screen readers by the panel they lie on.
    list->setAccessibleName(panel->caption() + QStringLiteral(": ") + what);
}

void FrmSetup::useDesignStyle(std::initializer_list<QWidget *> controls)
{
    // The frames' titles sit on their lines and the buttons have a flat
    // grey face, as the layout was drawn for.
    for (QWidget *control : controls)
        control->setStyle(m_designStyle);
}

void FrmSetup::setFocusOrder()
{
    // The tabs, the page in front from top left to bottom right, then OK
    // and Cancel. The page behind is passed over, as it is hidden; a page
    // not built yet joins the order when it is.
    QList<QWidget *> order = {m_tabs->tabBar()};
    if (m_cddaPanel) {
        order += {m_cddaDrives, m_cddaFolders, m_cddaFile, m_cdDrives,
                  m_scsiButton, m_ideButton, m_atapiButton, m_tempFolderBox, m_skipCdBox, m_jitterBox,
                  m_defaultDeviceButton, m_setDeviceButton, m_deviceBox};
    }
    order += {m_l3encDrives, m_l3encFolders, m_l3encFile, m_mp3Drives, m_mp3Folders,
              m_highQualityBox, m_crcBox, m_stereoButton, m_monoButton,
              m_okButton, m_cancelButton};
    focusorder::setTabOrder(order);
}

void FrmSetup::chainDrive(DriveList *drives, FolderList *folders)
{
    connect(drives, &DriveList::driveChanged, this, [this, drives, folders](QChar letter) {
        if (const platform::Status moved = folders->setDrive(letter); !moved) {
            // The folder list stays where it was; so does the drive list.
            const QSignalBlocker quiet(drives);
            if (const QString folder = folders->folder(); !folder.isEmpty())
                drives->setDrive(folder.at(0));
            showMessage(moved.error());
        }
    });
    connect(folders, &FolderList::openRefused, this, &FrmSetup::showMessage);
}

void FrmSetup::connectChains()
{
    chainDrive(m_l3encDrives, m_l3encFolders);
    chainDrive(m_mp3Drives, m_mp3Folders);
    connect(m_l3encFolders, &FolderList::folderChanged, m_l3encFile, &FileList::setFolder);
}

void FrmSetup::connectCddaChains()
{
    chainDrive(m_cddaDrives, m_cddaFolders);
    connect(m_cddaFolders, &FolderList::folderChanged, m_cddaFile, &FileList::setFolder);

    connect(m_scsiButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            setDriverControlsEnabled(true);
    });
    for (QRadioButton *other : {m_ideButton, m_atapiButton}) {
        connect(other, &QRadioButton::toggled, this, [this](bool on) {
            if (on)
                setDriverControlsEnabled(false);
        });
    }
    connect(m_defaultDeviceButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_deviceBox->setEnabled(false);
    });
    connect(m_setDeviceButton, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            m_deviceBox->setEnabled(true);
    });
}

void FrmSetup::watchFilling(std::initializer_list<FolderList *> folderLists, std::initializer_list<FileList *> fileLists)
{
    const auto filledNow = [this] {
        if (!listsReading())
            Q_EMIT listsFilled();
    };
    for (FolderList *folders : folderLists)
        connect(folders, &FolderList::filled, this, filledNow);
    for (FileList *file : fileLists)
        connect(file, &FileList::filled, this, filledNow);
    // Lists with nothing to read (a CD-ROM drive's root) were filled before
    // anyone listened.
    QMetaObject::invokeMethod(this, filledNow, Qt::QueuedConnection);
}

bool FrmSetup::listsReading() const
{
    // A page not built yet has no lists to read.
    const auto reading = [](const auto *list) { return list && list->isReading(); };
    return reading(m_cddaFolders) || reading(m_l3encFolders) || reading(m_mp3Folders) || reading(m_cddaFile)
           || reading(m_l3encFile);
}

void FrmSetup::finishReadingLists()
{
    m_tabs->buildPage(kCddaPage);
    // The folder lists first: one that fails goes back to its folder before,
    // and its file list reads that one.
    for (FolderList *folders : {m_cddaFolders, m_l3encFolders, m_mp3Folders})
        folders->finishReading();
    for (FileList *file : {m_cddaFile, m_l3encFile})
        file->finishReading();
}

void FrmSetup::setDriverControlsEnabled(bool enabled)
{
    // The frame and each control in it, in this order, whichever device
    // option is selected: choosing SCSI enables the number box too.
    for (QWidget *control : std::initializer_list<QWidget *>{m_deviceFrame, m_setDeviceButton, m_defaultDeviceButton,
                                                              m_deviceBox})
        control->setEnabled(enabled);
}

SetupState FrmSetup::state() const
{
    // The page behind holds settings too, its defaults when it was never
    // brought forward: it is built for them, which changes no setting.
    m_tabs->buildPage(kCddaPage);
    SetupState s;
    s.cddaFolder = m_cddaFolders->folder();
    s.cddaFound = m_cddaFile->count() > 0;
    s.l3encFolder = m_l3encFolders->folder();
    s.l3encFound = m_l3encFile->count() > 0;
    s.mp3Folder = m_mp3Folders->folder();
    s.cdDriveText = m_cdDrives->driveText();
    s.cdDriver = m_atapiButton->isChecked() ? SetupState::CdDriver::Win95Atapi
                 : m_ideButton->isChecked() ? SetupState::CdDriver::Ide
                                            : SetupState::CdDriver::Scsi;
    s.defaultDevice = m_defaultDeviceButton->isChecked();
    s.deviceText = m_deviceBox->text();
    s.jitterCorrection = m_jitterBox->isChecked();
    s.skipCdCheck = m_skipCdBox->isChecked();
    s.tempFolder = m_tempFolderBox->text();
    s.stereo = m_stereoButton->isChecked();
    s.highQuality = m_highQualityBox->isChecked();
    s.crcCheck = m_crcBox->isChecked();
    return s;
}

void FrmSetup::save()
{
    // What OK checks is what the folders hold, also the moment one opened.
    finishReadingLists();
    const SaveDecision decision = decideSave(state(), cdDriveHoldsAudioCd);
    if (!decision.save) {
        showMessage(decision.message);
        return;
    }
    const platform::Status written = settings::writeFilesTogether({
        {settings::settingsFilePath(settings::kConfigFileName), configFileContent(decision.save->config)},
        {settings::settingsFilePath(settings::kTempSettingsFileName), tempSettingsFileContent(decision.save->temp)},
    });
    if (!written) {
        showMessage(written.error());
        return;
    }
    endProgram();
}

void FrmSetup::cancel()
{
    endProgram();
}

void FrmSetup::endProgram()
{
    if (m_ending)
        return;
    m_ending = true;
    emit programEnded();
}

void FrmSetup::showMessage(const QString &text)
{
    messagebox::show(text, isVisible() ? this : nullptr);
}

void FrmSetup::closeEvent(QCloseEvent *event)
{
    // Closing the window is Cancel.
    cancel();
    event->accept();
}

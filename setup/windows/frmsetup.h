#pragma once

#include "setup/setupstate.h"

#include <QMainWindow>

#include <initializer_list>

class DriveList;
class FileList;
class FolderList;
class DesignStyle;
class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SSPanel;
class TabControl;

// The setup window: on two tab pages the user walks drive and folder lists
// to CDDA, L3ENC and the MP3 destination, picks the CD-ROM drive and driver
// and sets the ripper's and encoder's options. It reads no file: every
// control starts from its built-in default. OK checks and saves both
// settings files and ends the program; Cancel, or closing the window, ends
// it without writing.
class FrmSetup : public QMainWindow
{
    Q_OBJECT

public:
    // When the page behind ("Setup CDDA") gets its controls: at once, or
    // when it is first brought forward (or OK or state() needs them), so
    // that the window shows without that page's work.
    enum class PageBuilding { AllNow, BehindWhenShown };

    explicit FrmSetup(QWidget *parent = nullptr, PageBuilding pages = PageBuilding::AllNow);

    // What the controls hold now.
    SetupState state() const;

    // OK: the checks, then both files; the program ends once they are
    // written. A failed check or write shows its message, and the window
    // stays as it was.
    void save();
    // Cancel: the program ends; nothing is written.
    void cancel();

    QAction *aboutAction() const { return m_aboutAction; }

    // True while a folder or file list is still reading its folder.
    bool listsReading() const;

Q_SIGNALS:
    // The program is to end now; main() leaves its event loop.
    void programEnded();
    // Every folder and file list has shown what its folder holds; raised
    // each time the last of them is done.
    void listsFilled();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void createBottomStrip(QWidget *client);
    void buildCddaPage(QWidget *page);
    void createCddaPage(QWidget *page);
    void createL3encPage(QWidget *page);
    static void showToolInBlue(FileList *file);
    static void nameForScreenReaders(QWidget *list, const SSPanel *panel, const QString &what);
    void useDesignStyle(std::initializer_list<QWidget *> controls);
    void setFocusOrder();
    void connectChains();
    void connectCddaChains();
    void watchFilling(std::initializer_list<FolderList *> folderLists, std::initializer_list<FileList *> fileLists);
    void finishReadingLists();
    void chainDrive(DriveList *drives, FolderList *folders);
    void setDriverControlsEnabled(bool enabled);
    void showMessage(const QString &text);
    void endProgram();

    TabControl *m_tabs = nullptr;
    SSPanel *m_bottomPanel = nullptr;
    QLabel *m_titleLabel = nullptr;
    QLabel *m_leftEmblem = nullptr;
    QLabel *m_rightEmblem = nullptr;
    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QAction *m_aboutAction = nullptr;
    DesignStyle *m_designStyle = nullptr;

    // Setup CDDA
    SSPanel *m_cddaPanel = nullptr;
    DriveList *m_cddaDrives = nullptr;
    FolderList *m_cddaFolders = nullptr;
    FileList *m_cddaFile = nullptr;
    SSPanel *m_cdDrivePanel = nullptr;
    DriveList *m_cdDrives = nullptr;
    QGroupBox *m_driverFrame = nullptr;
    QRadioButton *m_scsiButton = nullptr;
    QRadioButton *m_ideButton = nullptr;
    QRadioButton *m_atapiButton = nullptr;
    QGroupBox *m_tempFrame = nullptr;
    QLineEdit *m_tempFolderBox = nullptr;
    QCheckBox *m_skipCdBox = nullptr;
    QCheckBox *m_jitterBox = nullptr;
    QGroupBox *m_deviceFrame = nullptr;
    QRadioButton *m_defaultDeviceButton = nullptr;
    QRadioButton *m_setDeviceButton = nullptr;
    QLineEdit *m_deviceBox = nullptr;

    // Setup L3ENC
    SSPanel *m_l3encPanel = nullptr;
    DriveList *m_l3encDrives = nullptr;
    FolderList *m_l3encFolders = nullptr;
    FileList *m_l3encFile = nullptr;
    SSPanel *m_mp3Panel = nullptr;
    DriveList *m_mp3Drives = nullptr;
    FolderList *m_mp3Folders = nullptr;
    QCheckBox *m_highQualityBox = nullptr;
    QCheckBox *m_crcBox = nullptr;
    QGroupBox *m_mixFrame = nullptr;
    QRadioButton *m_stereoButton = nullptr;
    QRadioButton *m_monoButton = nullptr;

    bool m_ending = false;
};

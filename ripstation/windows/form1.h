#pragma once

#include "ripstation/activationrule.h"
#include "ripstation/bitrates.h"
#include "ripstation/configchecks.h"

#include <QList>
#include <QMainWindow>

#include <array>

class QAction;
class QCheckBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QWindow;
class SSCommand;
class SSPanel;

// The main program's name: the title of its message boxes and the start of
// its window caption.
inline const QString kProgramTitle = QStringLiteral("Ripstation");

// The main window: the track list, the bitrate buttons, the "Edit WAV files"
// box, Begin, Track Info and Win CD-Player. It keeps no data beyond its
// controls; every routine reads the configuration file afresh.
class Form1 : public QMainWindow
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);

    // Start check, before the window is first shown: false when the program
    // must end (no configuration, no CDDA folder, a file it cannot read);
    // the message has been shown then. Otherwise selects the saved bitrate.
    bool startCheck();
    // Focus check: the window itself got the input focus.
    void focusCheck();
    // End check: saves the selected bitrate code and ends the program.
    void endCheck();
    // Deletes the temporary WAV files a job left behind.
    void activationSweep();
    // Starts the system's CD player without waiting for it.
    void launchCdPlayer();
    // Looks for an audio CD in the configured drive; opens the CD error
    // window when there is none. The window repaints while the drive is
    // looked at, and a drive that does not answer in time holds no CD.
    void cdCheck();
    // Starts one CDDA information run per selected track, without waiting.
    void trackInfo();
    // Begin: saves the selected bitrate and runs a job over the selected
    // tracks in the encoding window; returns when that window has closed.
    void begin();

    // Ends the program at once, without the end check.
    void endProgram();

    // The controls' state: what a job starts from, and where it shows its
    // command lines.
    // CD track numbers of the selected entries, in list order.
    QList<int> selectedTracks() const;
    int selectedTrackCount() const;
    void deselectAllTracks();
    bool waitTicked() const;
    // The command line launched last, shown under "Command Line last used".
    void setCommandLine(const QString &text);
    // The code of the selected bitrate button, 1 to 11.
    qint16 selectedBitrateCode() const;

signals:
    // The program is to end now; main() leaves its event loop.
    void programEnded();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls(QWidget *client);
    void useDesignStyle();
    void setFocusOrder();
    void showMessage(const QString &text);
    // Reads the configuration for the check and carries out what the
    // policy decides; true when the program is to end.
    bool runCheck(ConfigCheck check);
    void selectBitrate(qint16 code);
    void trackSelectionChanged();
    void focusWindowChanged(QWindow *window);
    ActivationRule::Focus classify(QWindow *window) const;
    bool anyControlTakesFocus() const;

    QGroupBox *m_editWavFilesFrame = nullptr;
    QCheckBox *m_editWavFilesBox = nullptr;
    QListWidget *m_trackList = nullptr;
    QGroupBox *m_commandLineFrame = nullptr;
    QLabel *m_commandLineLabel = nullptr;
    QPushButton *m_beginButton = nullptr;
    QGroupBox *m_bitrateFrame = nullptr;
    std::array<QRadioButton *, kBitrates.size()> m_bitrateButtons{}; // codes 1 .. 11
    SSPanel *m_beginPanel = nullptr; // the raised border behind Begin
    SSCommand *m_trackInfoButton = nullptr;
    SSCommand *m_cdPlayerButton = nullptr;
    QLabel *m_trackListLabel = nullptr;
    QAction *m_aboutAction = nullptr;

    ActivationRule m_activation;
    bool m_ending = false;
    bool m_sweepAfterPaint = false; // the show's sweep waits for the window's first paint
    bool m_deselecting = false; // the CD error window's "&Ok" clears the selection: no CD check for that
    bool m_cdCheckDue = false;  // a CD check is queued for the latest change of the selection
    bool m_cdChecking = false;  // a CD check waits for the drive
};

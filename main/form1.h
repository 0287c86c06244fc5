#pragma once

#include "main/activationrule.h"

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
    bool lblstartck();
    // Focus check: the window itself got the input focus.
    void lblfocus();
    // End check: saves the selected bitrate code and ends the program.
    void lblEndck();
    // Deletes the temporary WAV files a job left behind.
    void activationSweep();
    // Starts the system's CD player without waiting for it.
    void launchCdPlayer();

    // Ends the program at once, without the end check.
    void endProgram();

    // What the other windows use.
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
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void createControls(QWidget *client);
    void useDesignStyle();
    void setFocusOrder();
    void placeClientArea();
    void showMessage(const QString &text);
    void selectBitrate(qint16 code);
    void keepTabStopOnSelectedBitrate();
    void holdDesignSize();
    void focusWindowChanged(QWindow *window);
    ActivationRule::Focus classify(QWindow *window) const;
    bool anyControlTakesFocus() const;

    QGroupBox *m_frame2 = nullptr;
    QCheckBox *m_wait = nullptr;
    QListWidget *m_listtrack = nullptr;
    QGroupBox *m_frame4 = nullptr;
    QLabel *m_lblCddaCmd = nullptr;
    QPushButton *m_cmdstart = nullptr;
    QGroupBox *m_frame1 = nullptr;
    std::array<QRadioButton *, 11> m_bitrateButtons{}; // br1 .. br11
    SSPanel *m_sspanel1 = nullptr;
    SSCommand *m_cmdtest = nullptr;
    SSCommand *m_cmdplay = nullptr;
    QLabel *m_label1 = nullptr;
    QAction *m_mnuabout = nullptr;

    ActivationRule m_activation;
    bool m_ending = false;
};

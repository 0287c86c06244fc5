#pragma once

#include "tools/cdplayer/audiosink.h"
#include "tools/cdplayer/backgroundjob.h"
#include "tools/cdplayer/drivescan.h"
#include "tools/cdplayer/player.h"
#include "tools/cdplayer/statusline.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;
class QTreeWidget;
class QTreeWidgetItem;

namespace cdplayer {

// The CD player's window: the drive list, the disc's tracks, the buttons,
// the position bar, the times and one status line for what is wrong.
class PlayerWindow : public QWidget
{
    Q_OBJECT

public:
    // Starts on the drive of that letter where it is a CD-ROM drive, else
    // on the first one.
    explicit PlayerWindow(std::unique_ptr<AudioSink> sink, QChar startDrive = {}, QWidget *parent = nullptr);
    ~PlayerWindow() override;

    Player &player() { return m_player; }

    // How often the drive table and the chosen drive are looked at again.
    static constexpr int kLookIntervalMs = 2000;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void buildControls();
    void lookAgain();
    void requestScan();
    void takeScan(DriveScan &scan);
    void chooseDrive(int index);
    void showDisc();
    void showState();
    void showPosition();
    void showStatus(const StatusLine &line);
    void seekToBar(int value);
    const DriveChoice *chosenDrive() const; // null with no drive
    QChar driveLetter() const;

    Player m_player;
    QChar m_startDrive;
    QList<DriveChoice> m_drives;
    bool m_scannedOnce = false;
    bool m_scanWanted = false;
    StatusLine m_status;
    bool m_fillingTracks = false;
    int m_shownTrack = 0; // the player's track the list last went to
    QTimer m_lookTimer;

    QComboBox *m_driveList = nullptr;
    QTreeWidget *m_trackList = nullptr;
    QSlider *m_positionBar = nullptr;
    QLabel *m_trackTime = nullptr;
    QLabel *m_discTime = nullptr;
    QPushButton *m_playButton = nullptr;
    QPushButton *m_pauseButton = nullptr;
    QPushButton *m_stopButton = nullptr;
    QPushButton *m_previousButton = nullptr;
    QPushButton *m_nextButton = nullptr;
    QPushButton *m_ejectButton = nullptr;
    QLabel *m_statusLine = nullptr;

    BackgroundJob m_scanner{this};
};

} // namespace cdplayer

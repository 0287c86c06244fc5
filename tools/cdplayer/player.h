#pragma once

#include "platform/disc/cdrom.h"
#include "tools/cdplayer/audiosink.h"
#include "tools/cdplayer/backgroundjob.h"
#include "tools/cdplayer/playback.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

namespace cdplayer {

// The CD player without its window: the disc of one drive target (a device
// or a disc image), its audio tracks, and playing them through a sink.
// Opening the disc, ejecting it and playing run off the caller's thread;
// every function returns at once and the signals tell what came of it.
class Player : public QObject
{
    Q_OBJECT

public:
    enum class State { Stopped, Playing, Paused };
    enum class DiscStatus {
        Loading, // being opened
        NoDisc,  // nothing readable: no disc, no device, an unreadable image
        NoAudio, // a disc without audio tracks
        Ready,
    };

    explicit Player(std::unique_ptr<AudioSink> sink, QObject *parent = nullptr);
    ~Player() override;

    // Stops, and opens the disc of the target afresh.
    void load(const QString &target);
    // Reads the target's disc again, off the caller's thread, while one is
    // loaded and stopped: another disc put in since, or the image written
    // anew, is taken in its place (discChanged); the same disc is left as it
    // is, with the track chosen.
    void recheck();
    // Stops and ejects the disc of a device; the drive reads as empty after it.
    void eject();
    static bool canEject(const QString &target);

    QString target() const { return m_target; }
    DiscStatus discStatus() const { return m_discStatus; }
    // With no disc: the data file a disc image names that is missing, if any.
    QString missingDataFile() const { return m_missingDataFile; }
    // The disc's audio tracks that hold sectors, in order.
    const QList<platform::cdrom::TrackEntry> &tracks() const { return m_tracks; }
    State state() const { return m_state; }
    int currentTrack() const { return m_current; }
    // Sectors into the current track, as heard.
    qint64 position() const { return m_position; }

    // Plays from the position, or goes on after a pause.
    void play();
    // Holds the sound; pausing again goes on.
    void pause();
    // Ends playing; the position goes back to the track's start.
    void stop();
    // The track's start, or the track before within its first two seconds.
    void previous();
    void next();
    void chooseTrack(int number);
    // A position within the current track.
    void seek(qint64 sectorInTrack);

    // How often the position as heard is looked at while playing.
    static constexpr int kPositionIntervalMs = 200;

signals:
    void discChanged();
    void stateChanged();
    void positionChanged();
    void readFailed(int track, qint64 sectorInTrack);
    void soundFailed(const QString &message);
    void ejectFailed(const QString &reason);

private:
    struct LoadedDisc
    {
        std::shared_ptr<_CdIo> disc;
        QList<platform::cdrom::TrackEntry> tracks; // every track of the disc
        QString missingDataFile; // of an image that cannot be read for it
    };

    static LoadedDisc readDisc(const QString &target);
    void startLoad();
    void takeDisc(LoadedDisc &loaded);
    void dropDisc(DiscStatus status, const QString &missingDataFile = {});
    void goTo(int track, qint64 sectorInTrack);
    void startRun(int track, qint64 sectorInTrack);
    void endRun();
    void setState(State state);
    void setPosition(int track, qint64 sectorInTrack);
    void updatePosition();
    void runFinished(int run);
    void runReadFailed(int run, qint64 sector);
    void runSoundFailed(int run, const QString &message);

    std::unique_ptr<AudioSink> m_sink;
    QString m_target;
    DiscStatus m_discStatus = DiscStatus::NoDisc;
    std::shared_ptr<_CdIo> m_disc;
    QList<platform::cdrom::TrackEntry> m_tracks;
    QString m_missingDataFile;
    State m_state = State::Stopped;
    int m_current = 0;
    qint64 m_position = 0;
    int m_run = 0;           // id of the last run started
    bool m_runActive = false;
    int m_loadGeneration = 0; // a load or eject since makes a result stale
    bool m_loadWaiting = false;
    QTimer m_positionTimer;
    QTimer m_nudgeTimer;
    BackgroundJob m_loader{this};
    BackgroundJob m_ejector{this};
    Playback m_playback; // last: its thread ends before the rest goes
};

} // namespace cdplayer

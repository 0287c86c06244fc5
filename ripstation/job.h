#pragma once

#include "platform/dos/lookup.h"
#include "platform/system/folderlock.h"
#include "platform/system/result.h"
#include "ripstation/runandwait.h"
#include "ripstation/trackoutcomes.h"
#include "settings/config.h"

#include <QList>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

// One job: the selected tracks of the CD become MP3 files. The rip stage
// writes cddaset.bat into the temporary folder and runs it; then, after an
// optional pause in which the user edits the WAV files, the encode stage
// writes l3encset.bat and runs it with the L3ENC folder current; the cleanup
// deletes the WAV files. The settings are read at the start and again when
// the encoding goes on after the pause.
//
// The job knows no window: it reports through its signals, and the
// encoding window shows what they say. A fault (a folder that cannot be
// used, a batch file that cannot be written, a console that cannot be
// launched) ends the job with its message; no MP3 file is touched then.
// A job that runs to its end tells which tracks did not become MP3 files,
// and why: the command processor records how each batch line ended, and
// the job looks at what each stage made. The encode stage takes only the
// WAV files that this job's rip lines wrote.
//
// The temporary folder is read once, when the job starts, and the job holds
// it (a lock) until it is gone: a second window neither rips into it nor
// sweeps it meanwhile, and a setup saved in the edit pause changes where
// the next job works, not where this one's rips are. The other settings
// are read again for the encode stage.
class Job : public QObject
{
    Q_OBJECT

public:
    enum class Stage {
        Opened,    // nothing has run yet
        Ripping,
        EditPause, // ripped; waiting for encode()
        Encoding,
        Cleanup,
        Done,      // ended, whether whole, stopped or failed
    };
    Q_ENUM(Stage)

    // `tracks`: the CD track numbers of the selected entries, in list order.
    explicit Job(QList<int> tracks, QObject *parent = nullptr);
    ~Job() override;

    // Starts the rip stage; after it the edit pause when `pauseForEdit`,
    // else the encode stage and the cleanup.
    void start(bool pauseForEdit);
    // In the edit pause: reads the configuration again (setup may have
    // changed it), then the encode stage and the cleanup.
    void encode();
    // A close request: no further stage starts. A console run in progress
    // is waited for, and the job ends (ended()) when it has ended.
    void stop();

    Stage stage() const { return m_stage; }
    // A console run is in progress.
    bool isRunning() const { return m_console.isRunning(); }
    // The temporary folder, as read when the job started.
    QString tempFolder() const { return m_tempFolder; }
    // The sweep of the window's exit routine: the folder this job ripped
    // into, once it has one; else the folder that ripstemp.cfg names now.
    platform::Status sweepOnExit();

signals:
    void stageChanged(Job::Stage stage);
    // The line to show under "Command Line last used".
    void commandLineShown(const QString &line);
    // A fault that leaves the job going (a batch file that could not be
    // deleted); shown, then the job goes on.
    void notice(const QString &message);
    // The job is over. `message` tells why it ended early, or, when it ran
    // to its end, which tracks it did not make; empty when it made every
    // track or was stopped.
    void ended(const QString &message);

private:
    platform::Status readConfiguration();
    void rip();
    // With the settings as last read.
    void encodeStage();
    // Writes the batch file, shows its last line and launches it.
    platform::Status launchBatch(const QString &batchName, const QStringList &lines, const QString &shownLine);
    void runEnded(const QString &error);
    void ripEnded();
    void encodeEnded();
    // The files of the k-th track chosen (from 1).
    bool wavThere(int k) const;
    WavFound wavFound(int k) const;
    QString mp3Name(int k) const;
    void deleteBatch();
    // Makes the folder current again that was current before the encode stage.
    platform::Status restoreFolder();
    void restoreFolderTelling();
    void cleanUp();
    void setStage(Stage stage);
    void finish(const QString &message = {});

    QList<int> m_tracks;
    QList<TrackOutcome> m_outcomes;                      // one per track, from the rip stage on
    QList<int> m_encoded;                                // the k of each line of the encode batch
    QList<std::optional<platform::FileStamp>> m_oldMp3s; // by k: what stood under its MP3 name before
    bool m_pauseForEdit = false;
    bool m_stopRequested = false;
    Stage m_stage = Stage::Opened;
    QString m_tempFolder;
    bool m_hasTempFolder = false;        // read and taken for this job
    platform::FolderLock m_tempLock;
    ConfigRecord m_config;
    QString m_batchFile;                  // the DOS name of the batch file running
    std::optional<QString> m_savedFolder; // current before the encode stage entered the L3ENC folder
    RunAndWait m_console;
};

// How each of the three stage indicators looks in a stage.
enum class IndicatorLook { Pending, Running, Finished };
std::array<IndicatorLook, 3> indicatorLooks(Job::Stage stage);

#include "ripstation/job.h"

#include "platform/dos/currentfolder.h"
#include "platform/dos/lookup.h"
#include "platform/system/visibletext.h"
#include "ripstation/batchfiles.h"
#include "ripstation/tempfiles.h"
#include "settings/tempsettings.h"

#include <QFile>

#include <utility>

#include <sys/stat.h>
#include <unistd.h>

using platform::Status;

Job::Job(QList<int> tracks, QObject *parent)
    : QObject(parent), m_tracks(std::move(tracks))
{
    connect(&m_console, &RunAndWait::ended, this, &Job::runEnded);
}

Job::~Job()
{
    // Gone during the encode run (the program ends): the folder the program
    // was in is current again. The console run itself is left to the user.
    (void)restoreFolder();
}

void Job::start(bool pauseForEdit)
{
    // A close request that came first leaves nothing to start.
    if (m_stage != Stage::Opened || m_stopRequested)
        return;
    m_pauseForEdit = pauseForEdit;
    rip();
}

void Job::encode()
{
    if (m_stage != Stage::EditPause || m_stopRequested)
        return;
    if (Status read = readConfiguration(); !read) {
        finish(read.error());
        return;
    }
    encodeStage();
}

void Job::stop()
{
    // A run in progress ends the job when it ends (runEnded).
    m_stopRequested = true;
}

Status Job::sweepOnExit()
{
    return m_hasTempFolder ? sweepTempWavs(m_tempFolder) : sweepTempFolder();
}

Status Job::readConfiguration()
{
    const platform::Result<ConfigRecord> config = readConfig();
    if (!config)
        return Status::failure(config.error());
    m_config = config.value();
    return platform::success();
}

void Job::rip()
{
    setStage(Stage::Ripping);
    const platform::Result<QString> folder = readTempFolder();
    Status ready = folder ? readConfiguration() : Status::failure(folder.error());
    if (ready) {
        platform::Result<platform::FolderLock> taken = takeTempFolder(folder.value());
        if (taken) {
            m_tempFolder = folder.value();
            m_tempLock = std::move(taken.value());
            m_hasTempFolder = true;
        } else {
            ready = Status::failure(taken.error());
        }
    }
    if (ready) {
        const BatchPlan plan = ripBatch(m_config, m_tempFolder, m_tracks);
        ready = launchBatch(tempFileName(m_tempFolder, kRipBatchName), plan.lines, plan.lastShownLine);
    }
    if (!ready)
        finish(ready.error());
}

void Job::encodeStage()
{
    setStage(Stage::Encoding);
    Status ready = platform::success();
    if (const platform::Result<QString> current = platform::currentDosFolder(); current)
        m_savedFolder = current.value();
    else
        ready = Status::failure(QStringLiteral("The encoding cannot start: %1").arg(current.error()));
    // L3ENC is called by its bare name, so its folder is current for the run.
    if (ready) {
        const QString l3encFolder = m_config.l3encFolder.toString();
        if (Status entered = platform::enterFolder(l3encFolder); !entered)
            ready = Status::failure(QStringLiteral("The L3ENC folder %1 cannot be made current. %2")
                                        .arg(platform::visibleText(l3encFolder), entered.error()));
    }
    if (ready)
        ready = checkTempFolder(m_tempFolder);
    if (ready) {
        m_encoded = tracksToEncode(m_outcomes, [this](int k) { return wavFound(k); });
        m_oldMp3s.fill(std::nullopt, m_tracks.size());
        QStringList wavNames;
        for (int k : std::as_const(m_encoded)) {
            wavNames.append(tempWavName(m_tempFolder, k));
            m_oldMp3s[k - 1] = platform::fileStamp(mp3Name(k));
        }
        const BatchPlan plan = encodeBatch(m_config, m_tempFolder, m_tracks,
                                           [&](const QString &wav) { return wavNames.contains(wav); });
        ready = launchBatch(tempFileName(m_tempFolder, kEncodeBatchName), plan.lines, plan.lastShownLine);
    }
    if (!ready) {
        restoreFolderTelling();
        finish(ready.error());
    }
}

Status Job::launchBatch(const QString &batchName, const QStringList &lines, const QString &shownLine)
{
    const platform::Result<QString> written = writeBatchFile(batchName, lines);
    if (!written)
        return Status::failure(written.error());
    m_batchFile = batchName;
    if (!shownLine.isEmpty())
        emit commandLineShown(shownLine);
    // The file written, by its host path: no name that appears beside it
    // meanwhile can be the one run.
    platform::ConsoleTask task = platform::ConsoleTask::batchFile(written.value(), batchName);
    task.cdDrive = cdDriveOf(m_config.cdDrive.toString());
    if (Status launched = m_console.start(task); !launched) {
        deleteBatch();
        return launched;
    }
    return platform::success();
}

void Job::runEnded(const QString &error)
{
    deleteBatch();
    const bool ripped = m_stage == Stage::Ripping;
    if (ripped) {
        ripEnded();
    } else {
        encodeEnded();
        restoreFolderTelling();
    }
    if (!error.isEmpty())
        finish(error);
    else if (m_stopRequested)
        finish();
    else if (!ripped)
        cleanUp();
    else if (m_pauseForEdit)
        setStage(Stage::EditPause);
    else
        encodeStage();
}

void Job::ripEnded()
{
    m_outcomes = ripOutcomes(m_tracks, m_console.lineStatuses(), [this](int k) { return wavThere(k); });
}

void Job::encodeEnded()
{
    // Looked at before the L3ENC folder is left: the MP3 folder may be
    // named relative to the current folder.
    encodeOutcomes(m_outcomes, m_encoded, m_console.lineStatuses(), [this](int k) {
        const std::optional<platform::FileStamp> made = platform::fileStamp(mp3Name(k));
        return made && made != m_oldMp3s[k - 1];
    });
}

bool Job::wavThere(int k) const
{
    return platform::fileExists(tempWavName(m_tempFolder, k));
}

WavFound Job::wavFound(int k) const
{
    if (!wavThere(k))
        return WavFound::Missing;
    const platform::Result<QString> host = platform::toHostPath(tempWavName(m_tempFolder, k));
    struct stat entry {};
    if (!host || ::lstat(QFile::encodeName(host.value()).constData(), &entry) != 0)
        return WavFound::Missing;
    return S_ISREG(entry.st_mode) && entry.st_uid == ::geteuid() ? WavFound::Own : WavFound::NotOwn;
}

QString Job::mp3Name(int k) const
{
    return mp3FileName(m_config.mp3Folder.toString(), m_tracks[k - 1]);
}

void Job::deleteBatch()
{
    const QString batchFile = std::exchange(m_batchFile, QString());
    if (batchFile.isEmpty() || !platform::fileExists(batchFile))
        return;
    if (Status deleted = platform::deleteFile(batchFile); !deleted)
        emit notice(deleted.error());
}

Status Job::restoreFolder()
{
    if (!m_savedFolder)
        return platform::success();
    const QString folder = *std::exchange(m_savedFolder, std::nullopt);
    if (Status entered = platform::enterFolder(folder); !entered)
        return Status::failure(QStringLiteral("The folder %1 cannot be made current again. %2")
                                   .arg(platform::visibleText(folder), entered.error()));
    return platform::success();
}

void Job::restoreFolderTelling()
{
    if (Status restored = restoreFolder(); !restored)
        emit notice(restored.error());
}

void Job::cleanUp()
{
    setStage(Stage::Cleanup);
    QStringList said;
    if (const QString lost = lostTracksMessage(m_outcomes, m_pauseForEdit); !lost.isEmpty())
        said.append(lost);
    if (const Status swept = sweepTempWavs(m_tempFolder); !swept)
        said.append(swept.error());
    finish(said.join(QStringLiteral("\n\n")));
}

void Job::setStage(Stage stage)
{
    m_stage = stage;
    emit stageChanged(stage);
}

void Job::finish(const QString &message)
{
    setStage(Stage::Done);
    emit ended(message);
}

std::array<IndicatorLook, 3> indicatorLooks(Job::Stage stage)
{
    using enum IndicatorLook;
    switch (stage) {
    case Job::Stage::Encoding:
        return {Finished, Running, Pending};
    case Job::Stage::Cleanup:
        return {Finished, Finished, Running};
    default:
        return {Running, Pending, Pending};
    }
}

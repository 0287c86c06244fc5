#include "ripstation/trackoutcomes.h"

#include <QStringList>

#include <csignal>

using platform::LineStatus;

QList<TrackOutcome> ripOutcomes(const QList<int> &tracks, const QMap<qsizetype, LineStatus> &ripLines,
                                const FileCheck &wavThere)
{
    QList<TrackOutcome> outcomes;
    for (int k = 1; k <= tracks.size(); ++k) {
        TrackOutcome outcome;
        outcome.track = tracks[k - 1];
        const auto line = ripLines.constFind(k);
        if (line != ripLines.cend())
            outcome.toolStatus = *line;
        if (!(outcome.toolStatus && outcome.toolStatus->succeeded() && wavThere(k)))
            outcome.loss = TrackOutcome::NotRipped;
        outcomes.append(outcome);
    }
    return outcomes;
}

QList<int> tracksToEncode(QList<TrackOutcome> &outcomes, const std::function<WavFound(int k)> &wavFound)
{
    QList<int> encoded;
    for (int k = 1; k <= outcomes.size(); ++k) {
        TrackOutcome &outcome = outcomes[k - 1];
        if (outcome.loss != TrackOutcome::None)
            continue;
        switch (wavFound(k)) {
        case WavFound::Own:
            encoded.append(k);
            continue;
        case WavFound::Missing:
            outcome.loss = TrackOutcome::WavGone;
            break;
        case WavFound::NotOwn:
            outcome.loss = TrackOutcome::WavNotOwn;
            break;
        }
        outcome.toolStatus.reset();
    }
    return encoded;
}

void encodeOutcomes(QList<TrackOutcome> &outcomes, const QList<int> &encoded,
                    const QMap<qsizetype, LineStatus> &encodeLines, const FileCheck &mp3Made)
{
    for (qsizetype j = 1; j <= encoded.size(); ++j) {
        const int k = encoded[j - 1];
        TrackOutcome &outcome = outcomes[k - 1];
        const auto line = encodeLines.constFind(j);
        outcome.toolStatus = line != encodeLines.cend() ? std::optional(*line) : std::nullopt;
        if (!(outcome.toolStatus && outcome.toolStatus->succeeded() && mp3Made(k)))
            outcome.loss = TrackOutcome::NotEncoded;
    }
}

namespace {

// What a tool's exit status means, in a few words, as each tool documents it.
QString exitMeaning(const QString &tool, int status)
{
    if (status == 128 + SIGINT)
        return QStringLiteral("it was stopped with CTRL-C");
    if (status > 128)
        return QStringLiteral("%1 was stopped by signal %2").arg(tool).arg(status - 128);
    if (tool == QStringLiteral("cdda")) {
        switch (status) {
        case 1: return QStringLiteral("cdda refused its command line");
        case 2: return QStringLiteral("cdda found no such drive, disc or audio track");
        case 3: return QStringLiteral("cdda could not write the WAV file");
        case 4: return QStringLiteral("cdda could not read the disc");
        }
    } else {
        switch (status) {
        case 1: return QStringLiteral("l3enc could not make the MP3 file");
        case 2: return QStringLiteral("l3enc refused its command line");
        }
    }
    return QStringLiteral("%1 failed").arg(tool);
}

QString reason(const QString &tool, const QString &madeFile, const std::optional<LineStatus> &status)
{
    if (!status)
        return QStringLiteral("the batch ended before its line");
    switch (status->kind) {
    case LineStatus::NotFound:
        return QStringLiteral("%1 was not found").arg(tool);
    case LineStatus::NotStarted:
        return QStringLiteral("%1 could not be started").arg(tool);
    case LineStatus::Refused:
        return QStringLiteral("its line was not run");
    case LineStatus::Exited:
        break;
    }
    if (status->exitStatus == 0)
        return QStringLiteral("%1 ended without leaving a new %2").arg(tool, madeFile);
    return QStringLiteral("%1 (%2 exit status %3)").arg(exitMeaning(tool, status->exitStatus), tool).arg(status->exitStatus);
}

} // namespace

QString lostTracksMessage(const QList<TrackOutcome> &outcomes, bool editPause)
{
    QStringList lines;
    for (const TrackOutcome &outcome : outcomes) {
        const QString track = QStringLiteral("Track %1: ").arg(outcome.track);
        switch (outcome.loss) {
        case TrackOutcome::None:
            break;
        case TrackOutcome::NotRipped:
            lines.append(track + QStringLiteral("not ripped, as ")
                         + reason(QStringLiteral("cdda"), QStringLiteral("WAV file"), outcome.toolStatus) + u'.');
            break;
        case TrackOutcome::WavGone:
            lines.append(track + (editPause ? QStringLiteral("its WAV file was deleted in the edit pause.")
                                            : QStringLiteral("its WAV file was gone when the encoding began.")));
            break;
        case TrackOutcome::WavNotOwn:
            lines.append(track + QStringLiteral("not encoded, as a link or another user's file stood in the place of "
                                                "its WAV file."));
            break;
        case TrackOutcome::NotEncoded:
            lines.append(track + QStringLiteral("not encoded, as ")
                         + reason(QStringLiteral("l3enc"), QStringLiteral("MP3 file"), outcome.toolStatus) + u'.');
            break;
        }
    }
    if (lines.isEmpty())
        return {};
    QString heading;
    if (outcomes.size() == 1)
        heading = QStringLiteral("The track chosen did not become an MP3 file:");
    else if (lines.size() == 1)
        heading = QStringLiteral("1 of the %1 tracks chosen did not become an MP3 file:").arg(outcomes.size());
    else
        heading = QStringLiteral("%1 of the %2 tracks chosen did not become MP3 files:").arg(lines.size()).arg(outcomes.size());
    return heading + u'\n' + lines.join(u'\n');
}

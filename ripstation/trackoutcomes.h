#pragma once

#include "platform/dos/linestatus.h"

#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <optional>

// What a job made of each track chosen, stage by stage, and the message
// that names the tracks it lost. A track counts as made only when its line
// of each batch file ended well and the file that line writes is there, new:
// neither a tool's word alone nor a file alone (an older one, or one that
// somebody else left) is taken for a success.

struct TrackOutcome
{
    enum Loss {
        None,       // not lost (so far)
        NotRipped,  // no WAV file came of its rip line
        WavGone,    // ripped, but its WAV file was gone when the encoding began
        WavNotOwn,  // ripped, but a link or another user's file stood in its WAV file's place
        NotEncoded, // no new MP3 file came of its encode line
    };
    int track = 0; // the CD track number
    Loss loss = None;
    // How the line of the stage that lost it ended; nothing when the line
    // never ran (the batch was stopped before it).
    std::optional<platform::LineStatus> toolStatus;

    friend bool operator==(const TrackOutcome &, const TrackOutcome &) = default;
};

// Asked of the files: whether the one of the k-th track chosen (from 1) is there.
using FileCheck = std::function<bool(int k)>;

// After the rip stage, whose line k ripped the k-th track into tmpfil<k>.wav.
QList<TrackOutcome> ripOutcomes(const QList<int> &tracks, const QMap<qsizetype, platform::LineStatus> &ripLines,
                                const FileCheck &wavThere);

// What stands under a WAV file's name when the encoding begins.
enum class WavFound {
    Missing,
    Own,    // an ordinary file of the user's own: the rip, edited or not
    NotOwn, // a link, or a file of another user's: never encoded
};

// When the encode stage begins: a ripped track whose WAV file is gone, or
// is no longer the user's own file, is lost. Gives the k of each track to
// encode, in order: line j of the encode batch is for the j-th of them.
QList<int> tracksToEncode(QList<TrackOutcome> &outcomes, const std::function<WavFound(int k)> &wavFound);

// After the encode stage; `mp3Made`: the track's MP3 file is there and is
// not the one that was there before the stage.
void encodeOutcomes(QList<TrackOutcome> &outcomes, const QList<int> &encoded,
                    const QMap<qsizetype, platform::LineStatus> &encodeLines, const FileCheck &mp3Made);

// One message naming each lost track, where it was lost and, where its tool
// said, why; empty when every track was made. `editPause`: the job paused
// for editing between the stages.
QString lostTracksMessage(const QList<TrackOutcome> &outcomes, bool editPause);

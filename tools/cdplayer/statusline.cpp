/*
 * Each function takes the line now shown and one new result and returns the line to show next,
 * changing nothing itself.
 */
#include "tools/cdplayer/statusline.h"

#include "tools/cdplayer/playertext.h"

namespace cdplayer {

StatusLine StatusLine::notice(const QString &text)
{
    return {text.isEmpty() ? Kind::None : Kind::Notice, text};
}

StatusLine afterDriveTable(const StatusLine &shown, const QString &problem)
{
    if (!problem.isEmpty())
        return {StatusLine::Kind::Drives, problem};
    // A good table clears just its own problem; a disc problem or notice stays.
    return shown.kind == StatusLine::Kind::Drives ? StatusLine() : shown;
}

StatusLine afterDisc(const StatusLine &shown, QChar drive, Player::DiscStatus status, const QString &missingDataFile)
{
    // A drive table problem outranks whatever the disc reports.
    if (drive == QChar() || shown.kind == StatusLine::Kind::Drives)
        return shown;
    switch (status) {
    case Player::DiscStatus::NoDisc:
        return {StatusLine::Kind::Disc, noDiscText(drive, missingDataFile)};
    case Player::DiscStatus::NoAudio:
        return {StatusLine::Kind::Disc, noAudioText(drive)};
    case Player::DiscStatus::Ready:
        // A playable disc leaves a notice standing, while the two disc problems above replace it.
        return shown.kind == StatusLine::Kind::Disc ? StatusLine() : shown;
    case Player::DiscStatus::Loading:
        // Nothing is known yet, so the line stays.
        break;
    }
    return shown;
}

StatusLine afterPlay(const StatusLine &shown)
{
    return shown.kind == StatusLine::Kind::Notice ? StatusLine() : shown;
}

} // namespace cdplayer

#include "setup/savesettings.h"

#include "platform/system/visibletext.h"
#include "setup/devicenumber.h"

#include <algorithm>

using platform::Result;

namespace {

// Why a settings line cannot hold the text, or an empty string. The line
// format has no escapes: a double quote would end the value early, a line
// break would split it, and the other program would read another value;
// nor would it read a line longer than a settings line may be.
QString unsavableTextReason(const QString &text)
{
    if (text.contains(u'"'))
        return QStringLiteral("a settings line has no way to hold a double quote");
    if (text.contains(u'\r') || text.contains(u'\n'))
        return QStringLiteral("a settings line cannot hold a line break");
    // The other program refuses such a line as damaged (a NUL would cut a
    // folder's name short where it is used).
    if (std::any_of(text.begin(), text.end(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        return QStringLiteral("a settings line cannot hold a control character");
    // The reader refuses a longer line as a damaged file.
    if (settings::textLine(text).size() - 2 > settings::kMaxLineBytes)
        return QStringLiteral("it is longer than a settings line may be (%1 bytes)").arg(settings::kMaxLineBytes);
    return QString();
}

QString refusal(const QString &what, const QString &value, const QString &reason)
{
    return QStringLiteral("%1 %2 cannot be saved: %3. Nothing was written.")
        .arg(what, platform::excerpt(value), reason);
}

// A temporary folder that a job could not find again in its second stage.
QString tempFolderRefusal(const QString &folder)
{
    const QString reason = tempFolderTextFault(folder);
    if (reason.isEmpty())
        return QString();
    if (folder.isEmpty())
        return QStringLiteral("An empty temporary folder cannot be saved: %1. Nothing was written.").arg(reason);
    return refusal(QStringLiteral("The temporary folder"), folder, reason);
}

} // namespace

Result<SettingsToSave> gatherSettings(const SetupState &state)
{
    const struct
    {
        QString what;
        const QString &value;
    } texts[] = {
        {QStringLiteral("The CDDA folder"), state.cddaFolder},
        {QStringLiteral("The L3ENC folder"), state.l3encFolder},
        {QStringLiteral("The MP3 destination folder"), state.mp3Folder},
        {QStringLiteral("The CD-ROM drive"), state.cdDriveText},
        {QStringLiteral("The temporary folder"), state.tempFolder},
    };
    for (const auto &text : texts) {
        if (const QString reason = unsavableTextReason(text.value); !reason.isEmpty())
            return Result<SettingsToSave>::failure(refusal(text.what, text.value, reason));
    }

    if (const QString refused = tempFolderRefusal(state.tempFolder); !refused.isEmpty())
        return Result<SettingsToSave>::failure(refused);

    // The device number is read from the box whether or not the box and its
    // frame are enabled.
    std::optional<settings::Number> device = settings::Number::integer(0);
    if (!state.defaultDevice)
        device = deviceNumberFromText(state.deviceText.trimmed());
    if (!device)
        return Result<SettingsToSave>::failure(refusal(QStringLiteral("The device number"), state.deviceText.trimmed(),
                                                       QStringLiteral("it is too large to be written as a number")));

    SettingsToSave save;
    ConfigRecord &c = save.config;
    c.jitterCorrection = state.jitterCorrection ? 1 : 0;
    c.stereo = state.stereo ? 1 : 0;
    c.scsiDevice = *device;
    c.cdDriver = qint16(state.cdDriver);
    c.highQuality = state.highQuality ? 1 : 0;
    c.crcCheck = state.crcCheck ? 1 : 0;
    c.l3encFolder = state.l3encFolder;
    c.cddaFolder = state.cddaFolder;
    c.mp3Folder = state.mp3Folder;
    c.cdDrive = state.cdDriveText;
    // Lines 5, 7 and 12 are always 0: saving forgets the bitrate last chosen.
    c.reservedRipChoice = 0;
    c.bitrateCode = 0;
    c.reservedTrackNumber = 0;

    save.temp.folder = state.tempFolder;
    save.temp.skipCdCheck = state.skipCdCheck ? 1 : 0;
    return save;
}

SaveDecision decideSave(const SetupState &state, const MusicCdProbe &hasMusicCd)
{
    if (!state.cddaFound)
        return {kLocateCdda, std::nullopt};
    if (!state.l3encFound)
        return {kLocateL3enc, std::nullopt};
    // Only the drive letter and colon of the drive list's text count.
    if (!state.skipCdCheck && !hasMusicCd(cdDriveOf(state.cdDriveText)))
        return {kChooseMusicCd, std::nullopt};
    Result<SettingsToSave> gathered = gatherSettings(state);
    if (!gathered)
        return {gathered.error(), std::nullopt};
    return {QString(), std::move(gathered.value())};
}


// The CD-ROM drive's image opening: the input's first byte picks the kind
// (.cue, .toc or .nrg), the rest is the image file, written into the
// target's platform home beside a small BIN that the sheets and TOCs name,
// and linked as drive d:. The drive is then read as ripstatn and setup read
// it (its track files, its label) and as cdda.exe does (the drive table,
// the disc, its table of contents, the checks of a track's data).
#include "fuzz/support/scratchhome.h"

#include "platform/disc/cdrom.h"
#include "platform/disc/discimage.h"
#include "platform/dos/drives.h"
#include "platform/dos/lookup.h"

#include <QDir>

namespace {

constexpr const char *kImageNames[] = {"disc.cue", "disc.toc", "disc.nrg"};
constexpr int kBinSectors = 40;

QString discsFolder()
{
    return fuzz::scratchHome() + QStringLiteral("/discs");
}

void checkTableOfContents(const QList<platform::cdrom::TrackEntry> &tracks)
{
    int previous = 0;
    for (const platform::cdrom::TrackEntry &track : tracks) {
        if (track.number < 1 || track.number > 99 || track.number <= previous)
            fuzz::finding("a track number out of order or range", QString::number(track.number));
        if (track.sectorCount < 0)
            fuzz::finding("a track of negative length", QString::number(track.number));
        if (track.channels != 2 && track.channels != 4)
            fuzz::finding("a track with neither 2 nor 4 channels", QString::number(track.channels));
        previous = track.number;
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    QDir().mkpath(discsFolder());
    // Audio of a pattern that no sector of zeros or of the reader's fill
    // bytes could be.
    QByteArray bin(kBinSectors * platform::cdrom::kSectorBytes, Qt::Uninitialized);
    for (qsizetype i = 0; i < bin.size(); ++i)
        bin[i] = char(i * 7 + i / 2352);
    fuzz::writeBytes(discsFolder() + QStringLiteral("/disc.bin"), bin);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1 || size > (1 << 20))
        return 0;
    const QString image = discsFolder() + u'/' + QLatin1String(kImageNames[data[0] % 3]);
    if (!fuzz::writeBytes(image, QByteArrayView(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1))))
        return 0;
    fuzz::linkDrive('d', image);

    // ripstatn's CD check: the drive's track files.
    const QStringList trackFiles = platform::findFiles(QStringLiteral("d:\\*.cda"));
    // cdda.exe: the drive of the table, its disc and a track's data.
    const platform::Result<platform::DriveTable> table = platform::DriveTable::load();
    if (!table)
        fuzz::finding("the drive table cannot be read", table.error());
    const platform::Result<platform::Drive> drive = table->drive(u'd');
    if (!drive || drive->kind != platform::DriveKind::CdRom)
        fuzz::finding("drive d: is no CD-ROM drive");
    const platform::cdrom::Disc disc = platform::cdrom::openDisc(drive->target);
    const QList<platform::cdrom::TrackEntry> tracks = platform::cdrom::tableOfContents(disc.get());
    checkTableOfContents(tracks);
    qsizetype audio = 0;
    for (const platform::cdrom::TrackEntry &track : tracks) {
        if (!track.audio)
            continue;
        ++audio;
        if (track.sectorCount <= 0 || platform::cdrom::startsPastEndOfDataFile(disc.get(), track))
            platform::cdrom::missingDataFile(drive->target);
    }
    if (tracks.isEmpty())
        platform::cdrom::missingDataFile(drive->target);
    if (trackFiles.size() != audio)
        fuzz::finding("the track files differ from the audio tracks of the table of contents");
    // setup's drive list: the label beside the letter.
    drive->displayText(drive->discLabel());
    return 0;
}

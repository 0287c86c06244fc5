#include "cdrom.h"

// Placeholder until the CD-ROM support lands: every CD-ROM drive reads as empty.
namespace platform::cdrom {

QList<int> audioTracks(const QString &) { return {}; }
QString discLabel(const QString &) { return {}; }
QStringList presentOpticalDevices() { return {}; }

bool isDiscImageName(const QString &path)
{
    return path.endsWith(QLatin1String(".cue"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".toc"), Qt::CaseInsensitive)
        || path.endsWith(QLatin1String(".nrg"), Qt::CaseInsensitive);
}

} // namespace platform::cdrom

#include "platform/dos/drives.h"

#include "platform/disc/cdrom.h"
#include "platform/disc/discimage.h"
#include "platform/dos/homepath.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace platform {

namespace {

bool isBlockDevice(const QString &path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISBLK(st.st_mode);
}

// "c:" -> 'c'; anything else -> null.
QChar letterOfLinkName(const QString &name)
{
    if (name.size() != 2 || name.at(1) != u':')
        return {};
    const QChar letter = name.at(0).toLower();
    return (letter >= u'a' && letter <= u'z') ? letter : QChar();
}

} // namespace

bool startsWithDriveLetter(const QString &dosPath)
{
    return dosPath.size() >= 2 && dosPath.at(1) == u':' && dosPath.at(0).isLetter()
        && dosPath.at(0).toLower() >= u'a' && dosPath.at(0).toLower() <= u'z';
}

DriveKind driveKindOf(const QString &hostTarget)
{
    if (isBlockDevice(hostTarget) || cdrom::isDiscImageName(hostTarget))
        return DriveKind::CdRom;
    return DriveKind::FixedDisk;
}

Result<QChar> addCdRomDrive(const QString &dosdevicesDir, const QString &hostTarget)
{
    // Absolute, so the drive does not depend on the folder it was added from.
    const QString target = QFileInfo(hostTarget).absoluteFilePath();
    if (!QFileInfo::exists(target))
        return Result<QChar>::failure(QStringLiteral("%1 does not exist.").arg(visibleText(target)));
    if (driveKindOf(target) != DriveKind::CdRom)
        return Result<QChar>::failure(
            QStringLiteral("%1 is neither a CD-ROM device nor a disc image (.cue, .toc, .nrg).").arg(visibleText(target)));
    for (char16_t letter = u'd'; letter <= u'y'; ++letter) {
        const QString linkPath = dosdevicesDir + u'/' + QChar(letter) + u':';
        const QFileInfo link(linkPath);
        if (link.exists() || link.isSymLink())
            continue;
        if (QFile::link(target, linkPath))
            return QChar(letter);
        if (!QFileInfo(linkPath).isSymLink()) // not taken meanwhile: the folder refuses it
            return Result<QChar>::failure(
                QStringLiteral("Cannot create the link %1 -> %2.").arg(visibleText(linkPath), visibleText(target)));
    }
    return Result<QChar>::failure(
        QStringLiteral("The drive table %1 has no free letter from d: to y:.").arg(visibleText(dosdevicesDir)));
}

QString Drive::root() const
{
    return QString(letter) + QStringLiteral(":\\");
}

QString Drive::discLabel() const
{
    return kind == DriveKind::CdRom ? cdrom::discLabel(target) : QString();
}

QString Drive::displayText(const QString &discLabel) const
{
    QString text = QString(letter) + u':';
    if (kind == DriveKind::CdRom && !discLabel.isEmpty())
        text += QStringLiteral(" [") + discLabel + u']';
    return text;
}

Result<DriveTable> DriveTable::load()
{
    return read(dosdevicesPath());
}

Result<DriveTable> DriveTable::read(const QString &dosdevicesDir)
{
    const QDir dir(dosdevicesDir);
    if (!dir.exists())
        return Result<DriveTable>::failure(
            QStringLiteral("The drive table %1 does not exist.").arg(visibleText(dosdevicesDir)));

    DriveTable table;
    table.m_dir = dosdevicesDir;
    const QFileInfoList links = dir.entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo &link : links) {
        const QChar letter = letterOfLinkName(link.fileName());
        if (letter.isNull() || !link.isSymLink())
            continue;
        QString target = link.symLinkTarget(); // absolute, resolved against the link's folder
        if (!QFileInfo::exists(target)) {
            table.m_dangling.append({letter, target});
            continue;
        }
        table.m_drives.append(Drive{letter, QDir::cleanPath(target), driveKindOf(target)});
    }
    std::sort(table.m_drives.begin(), table.m_drives.end(),
              [](const Drive &a, const Drive &b) { return a.letter < b.letter; });
    return table;
}

Result<Drive> DriveTable::drive(QChar letter) const
{
    letter = letter.toLower();
    for (const Drive &d : m_drives) {
        if (d.letter == letter)
            return d;
    }
    for (const auto &[danglingLetter, target] : m_dangling) {
        if (danglingLetter == letter)
            return Result<Drive>::failure(
                QStringLiteral("Drive %1: points at %2, which does not exist.").arg(letter).arg(visibleText(target)));
    }
    return Result<Drive>::failure(QStringLiteral("There is no drive %1: (no link %1: in %2).")
                                      .arg(letter)
                                      .arg(visibleText(m_dir)));
}

QList<Drive> DriveTable::cdromDrives() const
{
    QList<Drive> result;
    for (const Drive &d : m_drives) {
        if (d.kind == DriveKind::CdRom)
            result.append(d);
    }
    return result;
}

} // namespace platform

#pragma once

#include "platform/system/result.h"

#include <QChar>
#include <QList>
#include <QString>

namespace platform {

enum class DriveKind {
    FixedDisk, // the link points at a folder
    CdRom,     // the link points at a block device or a disc image (.cue, .toc, .nrg)
};

struct Drive
{
    QChar letter;   // lower case, 'a' to 'z'
    QString target; // host path the link points at, made absolute
    DriveKind kind = DriveKind::FixedDisk;

    // The label of the disc in a CD-ROM drive ("Audio CD", a volume name),
    // empty for a fixed disk or an empty drive. It opens the disc, so the
    // caller asks for it only where it shows it.
    QString discLabel() const;
    // "c:"; "d: [Audio CD]" or "d: [LABEL]" for a CD-ROM drive with the
    // label of its disc; "d:" for one without.
    QString displayText(const QString &discLabel) const;
    // The drive's root in DOS form, "c:\".
    QString root() const;
};

// The drive table: the links in <home>/dosdevices, read afresh on each call,
// so a link the user adds with ln -s counts at once.
class DriveTable
{
public:
    // Reads the table of the platform home. Reading creates nothing: the
    // programs create the home once, at start (ensureHome).
    static Result<DriveTable> load();
    // Reads the table of the given dosdevices folder (no creation).
    static Result<DriveTable> read(const QString &dosdevicesDir);

    const QList<Drive> &drives() const { return m_drives; }
    // The drive of this letter (either case), or a message naming the letter
    // ("There is no drive x: ...") or the dangling link.
    Result<Drive> drive(QChar letter) const;
    // CD-ROM drives in letter order.
    QList<Drive> cdromDrives() const;

private:
    QList<Drive> m_drives;
    QString m_dir;
    QList<QPair<QChar, QString>> m_dangling; // letter, link target
};

// True for the letter of a DOS drive text: "c:", "D:\x".
bool startsWithDriveLetter(const QString &dosPath);

// Kind of drive a link target makes.
DriveKind driveKindOf(const QString &hostTarget);

// Links a CD-ROM drive (a device such as /dev/sr0, or a disc image) into the
// given dosdevices folder as the first letter from d: to y: that has no link
// yet; a dangling link keeps its letter. Returns the letter. A target that
// is missing or makes no CD-ROM drive, or a table with no letter free, is
// refused.
Result<QChar> addCdRomDrive(const QString &dosdevicesDir, const QString &hostTarget);

} // namespace platform

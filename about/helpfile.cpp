#include "about/helpfile.h"

#include "about/helppages.h"
#include "platform/dos/hostfolder.h"
#include "platform/system/visibletext.h"
#include "platform/system/wholefile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>

namespace helptext {

namespace {

// The file's title line sets the title and version with blanks, as the
// file has no tabs.
constexpr int kTitleIndent = 25;
constexpr int kVersionGap = 22;

const QString kTabInFile = QStringLiteral("    ");

// A section heading stands at the left margin in capitals: "IV. MAKING
// MP3s". The table of contents names the sections in small letters, and
// its "III. Main Encoding Options" is at the margin too.
bool isSectionHeading(const QString &line)
{
    static const QRegularExpression heading(QStringLiteral("^(I|II|III|IV|V|VI)\\. [A-Z]{2,}\\b"));
    return heading.match(line).hasMatch();
}

QString fileLine(QString line)
{
    line.replace(u'\t', kTabInFile);
    while (line.endsWith(u' '))
        line.chop(1);
    return isSectionHeading(line) ? line.toUpper() : line;
}

// Why nothing can be written at the path; empty when the write may try.
QString whyNotWritable(const QString &path)
{
    using platform::TargetFault;
    switch (platform::WholeFile::checkTarget(path, platform::WholeFile::Replace::Never)) {
    case TargetFault::None:
        return {};
    case TargetFault::IsAFolder:
        return QStringLiteral("it is a folder");
    case TargetFault::FolderMissing:
    case TargetFault::FolderNotAFolder:
        return QStringLiteral("the folder %1 does not exist").arg(platform::visibleText(QFileInfo(path).absolutePath()));
    case TargetFault::Exists:
    case TargetFault::NotAnOrdinaryFile:
    case TargetFault::ReadOnly:
    case TargetFault::LinkOfAnotherUser: // not met: an existing name counts as Exists first
    case TargetFault::LinkToOthersFile:
        break;
    }
    // Something other than a file has the name.
    const QFileInfo entry(path);
    if (entry.isSymLink())
        return QStringLiteral("it is a link to %1, which does not exist").arg(platform::visibleText(entry.symLinkTarget()));
    return QStringLiteral("it is not an ordinary file but a device, a named pipe or a socket");
}

bool fileIsThere(const QString &path)
{
    return QFileInfo(path).isFile(); // through a link; a folder does not count
}

} // namespace

QByteArray fileText(const QStringList &page1, const QStringList &page2)
{
    QStringList lines = {
        QString(kTitleIndent, u' ') + kTitle + QString(kVersionGap, u' ') + QStringLiteral("version ") + kVersion,
        QString(kTitleIndent, u' ') + QString(kTitle.size(), u'='),
    };
    lines += page1.mid(2, page1.size() - 5);
    lines += page2.mid(5);
    QByteArray text;
    for (const QString &line : std::as_const(lines))
        text += fileLine(line).toLatin1() + "\r\n";
    return text;
}

QString makeFile(const QString &hostFolder)
{
    // The exact name: Linux names differ by case, so RIPSTATN.TXT is
    // another file.
    const QString path = QDir(hostFolder).filePath(kFileName);
    if (fileIsThere(path))
        return kFileAlreadyThere;
    const auto cannotWrite = [&path](const QString &reason) {
        return QStringLiteral("The help text file %1 cannot be written: %2. No file was made.")
            .arg(platform::visibleText(path), reason);
    };
    if (const QString reason = whyNotWritable(path); !reason.isEmpty())
        return cannotWrite(reason);

    const platform::WholeFileWritten written =
        platform::writeWholeFile(path, fileText(pageLines(1), pageLines(2)), platform::WholeFile::Permissions::OfNewFile,
                                 platform::WholeFile::Replace::Never);
    if (!written.status) {
        // Made by someone else meanwhile: it is there, and was left alone.
        if (written.error == EEXIST && fileIsThere(path))
            return kFileAlreadyThere;
        return cannotWrite(written.status.error());
    }
    return kFileCreated + u'\n' + platform::inFolderLine(hostFolder, QDir::homePath());
}

} // namespace helptext

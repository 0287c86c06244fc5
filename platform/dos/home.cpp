#include "platform/dos/home.h"

#include "platform/disc/cdrom.h"
#include "platform/dos/drives.h"
#include "platform/dos/homepath.h"
#include "platform/dos/toolfiles.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <sys/stat.h>

namespace platform {

namespace {

// The tools installed into drive_c, as folder and file name.
struct ToolPlace { const char *folder; const char *file; };
constexpr ToolPlace kTools[] = {{"cdda", kCddaFile}, {"l3enc", kL3encFile}};

Status makeLink(const QString &target, const QString &linkPath)
{
    if (QFile::link(target, linkPath))
        return success();
    return Status::failure(QStringLiteral("Cannot create the link %1 -> %2.").arg(visibleText(linkPath), visibleText(target)));
}

// Links drive_c's tool files to the built tools, where a link is missing or
// points nowhere (after the tools moved). A file the user put there stays.
void renewToolLinks(const QString &driveC)
{
    const QString tools = toolsDir(); // looked for once, not once a tool
    for (const ToolPlace &tool : kTools) {
        const QString folder = driveC + u'/' + QLatin1String(tool.folder);
        const QString linkPath = folder + u'/' + QLatin1String(tool.file);
        const QString target = tools + u'/' + QLatin1String(tool.file);
        const QFileInfo link(linkPath);
        if (link.exists() || !QFileInfo::exists(target))
            continue;
        if (link.isSymLink())
            QFile::remove(linkPath); // dangling
        QDir().mkpath(folder);
        QFile::link(target, linkPath);
    }
}

// Takes away the group's and others' write permission, which a umask such
// as 002 leaves: whoever could change the drive table, the tools' folders or
// the temporary folder would choose what a job runs.
void keepFromOthers(const QString &folder)
{
    const QByteArray path = QFile::encodeName(folder);
    struct stat st {};
    if (::stat(path.constData(), &st) == 0 && (st.st_mode & (S_IWGRP | S_IWOTH)))
        ::chmod(path.constData(), st.st_mode & 07777 & ~mode_t(S_IWGRP | S_IWOTH));
}

Status createHome(const QString &home, const QString &dosdevices)
{
    const QString driveC = home + QStringLiteral("/drive_c");
    const bool homeIsNew = !QFileInfo::exists(home);
    if (!QDir().mkpath(dosdevices) || !QDir().mkpath(driveC + QStringLiteral("/windows/temp")))
        return Status::failure(QStringLiteral("Cannot create the platform home %1.").arg(visibleText(home)));
    QStringList made = {dosdevices, driveC, driveC + QStringLiteral("/windows"), driveC + QStringLiteral("/windows/temp")};
    for (const ToolPlace &tool : kTools) {
        made.append(driveC + u'/' + QLatin1String(tool.folder));
        QDir().mkpath(made.last());
    }
    if (homeIsNew)
        made.append(home); // a folder the user chose stays as it is
    for (const QString &folder : std::as_const(made))
        keepFromOthers(folder);

    // Relative, as Wine does, so the home can be moved as a whole.
    if (Status s = makeLink(QStringLiteral("../drive_c"), dosdevices + QStringLiteral("/c:")); !s)
        return s;
    if (Status s = makeLink(QStringLiteral("/"), dosdevices + QStringLiteral("/z:")); !s)
        return s;
    for (const QString &device : cdrom::presentOpticalDevices())
        addCdRomDrive(dosdevices, device);
    return success();
}

} // namespace

Result<QString> ensureHome()
{
    const QString home = homePath();
    if (const QString dosdevices = dosdevicesPath(); !QFileInfo(dosdevices).isDir()) {
        if (Status s = createHome(home, dosdevices); !s)
            return Result<QString>::failure(s.error());
    }
    const QString driveC = home + QStringLiteral("/drive_c");
    if (QFileInfo(driveC).isDir())
        renewToolLinks(driveC);
    return home;
}

} // namespace platform

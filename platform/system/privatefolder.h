#pragma once

#include "platform/system/result.h"

#include <QList>
#include <QString>

#include <sys/types.h>

// The private-folder rule: a folder whose entries nobody but the user (and
// root, who can do anything anyway) can add, replace or rename. A job keeps
// its batch files and WAV files only in such a folder, and the command
// processor runs batch files only from one, so that nobody who shares a
// folder can put a link, a twin name or a file of their own where the job
// looks.
namespace platform {

// The system's own bound on the links followed in one look-up (ELOOP past it).
inline constexpr int kMaxLinkHops = 40;

// One folder of a path, as the system describes it.
struct FolderStatus
{
    QString path; // for messages
    uid_t owner = 0;
    mode_t mode = 0;
};

// True when someone other than the user (and root) can make or replace
// entries in this one folder: its group or anyone may write in it, or it
// belongs to another user. A sticky folder counts too: others may add their
// own entries there.
bool othersCanWriteIn(uid_t owner, mode_t mode, uid_t user);

// Why others could change what the last folder of the chain holds, in words
// that follow "the folder X: " ("others can write in it (permissions 2775)",
// "it belongs to another user (user id 1001)", "/srv/shared, a folder on its
// way, lets others rename its entries (permissions 0775)"); empty when only
// the user can. The chain runs from the root down to the folder itself,
// links resolved. A folder on the way lets others swap the folders under it
// when it is writable by its group or anyone without the sticky bit, or
// belongs to another user; in a sticky folder only an entry's owner may
// rename it, and the owner of the next folder down is judged as that
// folder's own.
QString whyFolderNotPrivate(const QList<FolderStatus> &chain, uid_t user);

// A link that a path goes through, and where it lies: whoever can replace
// it decides where the path leads.
struct LinkOnTheWay
{
    QString path; // for messages
    uid_t owner = 0;
    QList<FolderStatus> folders; // the real folders from the root down to the one that holds it
};

// Why others could replace the link, in words that follow "the folder X: "
// ("/srv/open/music, a link on its way, can be replaced by others: others
// can write in /srv/open (permissions 0777)"); empty when only the user can.
// In a sticky folder only the link's owner (and the folder's) may replace it.
QString whyLinkNotPrivate(const LinkOnTheWay &link, uid_t user);

// A folder opened along its real path: the path resolved one name at a
// time, noting every link met, then each folder opened inside the one above
// it without following any link, so that the chain describes the very
// folder opened, even when a name on the way is swapped meanwhile.
struct OpenedFolder
{
    int fd = -1; // O_PATH, close-on-exec; the caller closes it
    QList<FolderStatus> chain;
    QList<LinkOnTheWay> links; // in the order met
};
// Fails with the system's words ("No such file or directory").
Result<OpenedFolder> openRealFolder(const QString &hostFolder);

// Why others could change what the opened folder holds, or where its path
// leads: its links first, then its chain.
QString whyNotPrivate(const OpenedFolder &folder, uid_t user);
// The same for a host folder and this process's user; empty when only the
// user can. A folder that cannot be reached gives the system's words, after
// "its path cannot be followed: ".
QString whyNotPrivate(const QString &hostFolder);

} // namespace platform

#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>

namespace platform {

class WriteBehind;

// Why a file cannot be written whole at a path, for a tool to put into its
// own words before it begins.
enum class TargetFault {
    None,
    FolderMissing,     // the folder of the file does not exist
    FolderNotAFolder,  // the folder of the file is a file (or a device)
    IsAFolder,         // the path names a folder
    Exists,            // the file exists and may not be replaced
    NotAnOrdinaryFile, // the path names a device, a pipe or a socket: never replaced
    ReadOnly,          // the file may be replaced, but is read-only: never replaced
    LinkOfAnotherUser, // a link that another user made where others can write: never followed
    LinkToOthersFile,  // a link to a file of another user: never written through
};

// A file that is written whole or not at all. The content goes into a file
// that has no name yet; it takes the target's name only in commit(), after
// it has reached the disk. A failed write, a full disk, the object's end
// before commit(), a stop signal or even SIGKILL leave the target as it was
// and nothing behind.
//
// On a file system that keeps no nameless files (O_TMPFILE), the unfinished
// file has a hidden name beside the target instead (".name.XXXXXX", which
// DOS look-ups do not see; a long name is cut so that the hidden one still
// fits), removed on failure and by abandonOpenFiles() from a stop-signal
// handler. Replacing an existing file briefly gives the finished file such
// a name too, as a name can be replaced only by a rename; the stop signals
// are held back for those two steps.
//
// Only a death that no handler sees (SIGKILL, a crash) leaves such a hidden
// file behind; open() removes those of the same target. The writer holds a
// lock (flock) on its unfinished file from before it has any name to the
// end, and the system drops the lock with the process, so a hidden file of
// the target that nobody holds locked was left by a writer that died. A file
// that another live writer holds, one of another target's name, a folder, a
// link and a file of another user are never touched. This costs one reading
// of the folder per open.
//
// Links: a target that is a link to an existing file is written through the
// link: the file it points at is replaced and the link stays a link, as with
// any editor's save. This holds for the user's files (settings files, rips,
// MP3 files, disc images). A dangling link is replaced by the file. Whatever
// the kernel's own link protection, a link that another user made in a
// folder others can write (a shared folder, sticky or not) is never
// followed, and a link that leads to a file of another user is never
// written through: nothing is written, and checkTarget() says which. Each
// link on the way to the file counts. Ordinary files of the user's own in a
// shared folder are replaced as ever. A file that is made afresh each time
// (a batch file to be run) replaces any link in its place instead.
//
// Failures carry the system's reason ("No space left on device") for the
// caller to put into a message that names the file as the user knows it;
// error() gives the errno behind the last one.
class WholeFile
{
public:
    // The permissions the finished file gets.
    enum class Permissions {
        OfNewFile,       // those of any new file (0666 less the umask)
        KeptFromTarget,  // those of the file it replaces, else of a new file
        UserOnly,        // read and write for the user alone (0600)
    };
    // What a link at the target's name stands for.
    enum class Links {
        WriteThrough, // the file it points at is replaced
        Replace,      // the link itself is replaced; nothing it points at is touched
    };
    // What commit() does when the target exists by then.
    enum class Replace {
        Target,  // replaces it
        Never,   // fails with EEXIST and leaves it as it is
    };
    // Where the unfinished file is kept. Tests take the fallback on purpose.
    enum class Unfinished {
        NamelessWherePossible,
        HiddenName,
    };
    // When the content goes to the disk. A large file written over some
    // time (a rip) is synced while it is written (see WriteBehind), so that
    // the sync before its naming is short. The stop signals stay with the
    // thread that names the file: every helper thread holds them.
    enum class Syncing {
        BeforeNaming,
        WhileWriting,
    };

    explicit WholeFile(const QString &targetPath, Links links = Links::WriteThrough);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    // Checks made before any work: the folder, and what is at the path now
    // (an existing file counts against Replace::Never only). The name is not
    // looked at: a user's name comes through resolveFileArgument, which
    // refuses one that cannot stand in a DOS path. A
    // read-only file is never replaced, though its folder would allow the
    // rename: one that nobody may write (no write bit in its mode, which
    // holds for root too), or that this process may not write. Through a
    // link, the file behind it counts. Other checks the system must answer
    // (the folder's permissions, a read-only disk) are left to open().
    // A link refused by the rule above counts before the file behind it.
    static TargetFault checkTarget(const QString &targetPath, Replace replace);

    // Removes what writers of the same target that died left behind, then
    // starts the unfinished file. Fails with EPERM, writing nothing, for a
    // link that the rule above refuses.
    Status open(Permissions permissions, Unfinished unfinished = Unfinished::NamelessWherePossible,
                Syncing syncing = Syncing::BeforeNaming);
    // Buffered; a failure discards the file.
    Status write(const char *data, qsizetype size);
    Status write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Overwrites bytes already written (a header known only at the end).
    Status writeAt(qint64 offset, const QByteArray &data);
    // Writes out the buffer and waits until the content is on the disk. A
    // write error that a sync while writing reported fails it too.
    // commit() does this too; calling it first keeps the long wait apart
    // from the naming.
    Status sync();
    // Syncs and gives the file the target's name.
    Status commit(Replace replace);
    // Drops the unfinished file; the target stays as it was.
    void discard();

    // The file written: the target, or the file behind it when it is a link.
    QString filePath() const { return m_filePath; }
    bool isOpen() const { return m_fd >= 0; }
    // The hidden name of the unfinished file; empty when it has none.
    QString temporaryPath() const;
    int error() const { return m_error; }

    // For a stop-signal handler (async-signal-safe; the program ends right
    // after it), as which it is added (addStopCleanup): removes the hidden names of the unfinished files of the
    // process, whichever thread writes them, and tells whether there was any
    // unfinished file, that is whether the stop loses a file being written.
    static bool abandonOpenFiles() noexcept;

private:
    Status flush();
    Status writeBuffer(); // the buffer to the file, telling no sync while writing
    Status writtenOut();
    Status fail(int error);
    Status giveName(Replace replace);
    void enlist();
    void delist();

    QString m_targetPath;
    QString m_filePath;
    TargetFault m_linkFault = TargetFault::None; // with Links::WriteThrough
    QByteArray m_hiddenName; // encoded, for the signal handler
    int m_fd = -1;
    QByteArray m_buffer;
    Syncing m_syncing = Syncing::BeforeNaming;
    std::unique_ptr<WriteBehind> m_writeBehind; // from the first write-out on, with Syncing::WhileWriting
    bool m_synced = false;
    int m_error = 0;
    std::atomic<WholeFile *> m_nextOpen = nullptr;
};

// The file that writing a whole file to the path replaces: for a link to an
// existing file, the file it points at; else the path itself (also for a
// dangling link, and for a link that linkFault() refuses).
QString fileBehindLink(const QString &path);
// Why the link at the path must not be written through (LinkOfAnotherUser,
// LinkToOthersFile); None for a link that may be, and for no link.
TargetFault linkFault(const QString &path);

// What writeWholeFile() did: its failure, the file it wrote and the errno
// behind a failure, for the caller's own message.
struct WholeFileWritten
{
    Status status = success(); // a failure carries the system's reason
    QString filePath;          // the file written: the target, or the file behind its link
    int error = 0;
};

// Writes the content as a whole file at the path in one call (open, write,
// commit): the file has it all, or stays as it was with nothing left behind.
WholeFileWritten writeWholeFile(const QString &targetPath, const QByteArray &content,
                                WholeFile::Permissions permissions, WholeFile::Replace replace,
                                WholeFile::Links links = WholeFile::Links::WriteThrough);

} // namespace platform

#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QString>

namespace platform {

// A file that is written whole or not at all. The content goes into a hidden
// temporary file beside the target (".name.XXXXXX", which DOS look-ups do not
// see) and takes the target's name only in commit(), after it has reached the
// disk; a failed write, a full disk, or the object's end before commit()
// leave the target as it was and no temporary file behind.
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
    };
    // What commit() does when the target exists by then.
    enum class Replace {
        Target,  // replaces it
        Never,   // fails with EEXIST and leaves it as it is
    };

    explicit WholeFile(const QString &targetPath);
    ~WholeFile();
    WholeFile(const WholeFile &) = delete;
    WholeFile &operator=(const WholeFile &) = delete;

    Status open(Permissions permissions);
    // Buffered; a failure discards the file.
    Status write(const char *data, qsizetype size);
    Status write(const QByteArray &data) { return write(data.constData(), data.size()); }
    // Overwrites bytes already written (a header known only at the end).
    Status writeAt(qint64 offset, const QByteArray &data);
    // Writes out the buffer and waits until the content is on the disk.
    // commit() does this too; calling it first keeps the long wait apart
    // from the rename.
    Status sync();
    // Syncs, closes and gives the file the target's name.
    Status commit(Replace replace);
    // Removes the temporary file; the target stays as it was.
    void discard();

    // Empty before open() and after commit() or discard().
    QString temporaryPath() const { return m_tempPath; }
    int error() const { return m_error; }

private:
    Status flush();
    Status fail(int error);

    QString m_targetPath;
    QString m_tempPath;
    int m_fd = -1;
    QByteArray m_buffer;
    bool m_synced = false;
    int m_error = 0;
};

// The file that writing a whole file to the path should replace: for a link
// to an existing file the file it points at, so that the link stays a link;
// else the path itself (also for a dangling link).
QString fileBehindLink(const QString &path);

} // namespace platform

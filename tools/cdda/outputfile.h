#pragma once

#include "platform/result.h"
#include "platform/wholefile.h"

#include <QString>

namespace cdda {

// The file a rip writes. It is written under a hidden temporary name in the
// target's folder and renamed to its own name only by commit(), so a file
// of the target's name is always complete: a write error, a read error,
// a stop signal or the object's end before commit() leave nothing behind.
// Messages name the file as the user gave it (`shownName`).
class OutputFile
{
public:
    OutputFile(const QString &hostPath, const QString &shownName, bool replace);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the target (its folder exists, it is no folder itself, it does
    // not exist unless it may be replaced) and creates the temporary file.
    platform::Status open();
    platform::Status write(const char *data, qsizetype size);
    // Flushes, syncs and renames the temporary file to the target's name.
    platform::Status commit();
    // Removes the temporary file.
    void discard();

    QString temporaryPath() const { return m_file.temporaryPath(); }

    // From now on SIGINT, SIGTERM and SIGHUP (each unless ignored from the
    // start, as under nohup) remove the temporary file of the open
    // OutputFile and end the process with status 128 + signal number;
    // SIGXFSZ and SIGPIPE are ignored, so that a file-size limit shows as a
    // write error and a closed pipe on stdout does not kill the rip.
    static void installSignalCleanup();

private:
    platform::Status writeFailure(const platform::Status &failed);
    QString shownFolder() const;

    QString m_hostPath;
    QString m_shownName;
    bool m_replace = false;
    platform::WholeFile m_file;
};

} // namespace cdda

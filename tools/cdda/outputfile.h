#pragma once

#include "platform/system/result.h"
#include "platform/system/wholefile.h"

#include <QString>

namespace cdda {

// The file a rip writes, whole or not at all (see platform::WholeFile): a
// file of the target's name is always complete; a write error, a read
// error, a stop signal or the object's end before commit() leave nothing
// behind. A target that is a link is written through it, so the link stays.
// Messages name the file as the user gave it, in its visible form (`shownName`,
// see platform::visibleText).
class OutputFile
{
public:
    OutputFile(const QString &hostPath, const QString &shownName, bool replace);
    ~OutputFile();
    OutputFile(const OutputFile &) = delete;
    OutputFile &operator=(const OutputFile &) = delete;

    // Checks the target (its folder exists, it is no folder itself, it does
    // not exist unless it may be replaced, and then only an ordinary file
    // that is not read-only) and begins the file.
    platform::Status open();
    platform::Status write(const char *data, qsizetype size);
    // Flushes, syncs and gives the file the target's name.
    platform::Status commit();
    // Drops the unfinished file.
    void discard();

    // From now on each stop signal (platform/system/stopsignals.h; unless ignored
    // from the start, as under nohup) drops the unfinished file and ends the
    // process with status 128 + signal number; SIGXFSZ and SIGPIPE are
    // ignored, so that a file-size limit shows as a write error and a
    // closed pipe on stdout does not kill the rip.
    static void installSignalCleanup();

private:
    platform::Status writeFailure(const platform::Status &failed);
    platform::Status targetFault(platform::TargetFault fault) const;
    QString shownFolder() const;

    QString m_hostPath;
    QString m_shownName;
    platform::WholeFile::Replace m_replace;
    platform::WholeFile m_file;
};

} // namespace cdda

#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QString>

#include <memory>

#include <sys/types.h>
#include <time.h>

// Batch files: CR LF lines (LF alone is accepted too), read line by line
// while they run, so that a file of any size costs no more memory than one
// line and one read (64 KiB).

// The most bytes a line may hold, without its line end. A job's lines are a
// program and a few paths: a few hundred bytes.
constexpr qsizetype kMaxBatchLineLength = 8192;

// True for a line with nothing but blanks and tabs in it.
bool isBlankLine(const QByteArray &line);

// Why a file of this owner and mode must not be run by this user, or an empty
// string when it may: it must be an ordinary file of the user's own that
// neither the group nor others can write, so that nobody who shares the
// folder can slip commands into it.
QString unsafeBatchReason(uid_t owner, mode_t mode, uid_t user);

// One batch file, open for reading. Its folder must be the user's alone
// (platform/system/privatefolder.h), and its name is never followed as a link. The
// file is checked once opened (the opened file itself, not its name, which
// could be swapped between a check and the open), and every line is read
// from that same open file. A file
// that is written to while it runs (its size or modification time changes)
// is not read on: lines read from a file halfway through a rewrite could be
// anything.
class BatchFile
{
public:
    // Messages name the file as shownName.
    static platform::Result<std::unique_ptr<BatchFile>> open(const QString &hostPath, const QString &shownName);
    ~BatchFile();
    BatchFile(const BatchFile &) = delete;
    BatchFile &operator=(const BatchFile &) = delete;

    enum class Read {
        Line,   // line holds the next line, without its line end
        End,    // the file has been read to its end
        Failed, // error() says why; nothing more is read
    };
    // Blank lines are returned too, so that line numbers are the file's.
    Read nextLine(QByteArray &line);
    // The number of the line last returned, from 1.
    qsizetype lineNumber() const { return m_lineNumber; }
    QString error() const { return m_error; }

private:
    BatchFile(int fd, const QString &shownName, off_t size, timespec modified);
    bool hasChanged() const;
    Read fail(const QString &error);

    int m_fd;
    QString m_shownName;
    off_t m_size;         // as checked at the open
    timespec m_modified;  // as checked at the open
    QByteArray m_buffer;  // read but not yet returned, from m_start
    qsizetype m_start = 0;
    bool m_atEnd = false;
    qsizetype m_lineNumber = 0;
    QString m_error;
};

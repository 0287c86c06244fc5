#pragma once

#include "platform/result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <sys/types.h>

// Batch files: CR LF lines (LF alone is accepted too), read whole once the
// file has been found safe to run.

// The lines of a batch file's text, without their line ends; blank lines are
// kept so that line numbers in messages are those of the file.
QList<QByteArray> batchLines(const QByteArray &text);

// True for a line with nothing but blanks and tabs in it.
bool isBlankLine(const QByteArray &line);

// Why a file of this owner and mode must not be run by this user, or an empty
// string when it may: it must be an ordinary file of the user's own that
// neither the group nor others can write, so that nobody who shares the
// folder can slip commands into it.
QString unsafeBatchReason(uid_t owner, mode_t mode, uid_t user);

// Opens the file, checks the opened file itself (not its name, which could be
// swapped between a check and the open) and reads it. The message names the
// file as given.
platform::Result<QByteArray> readBatchFile(const QString &hostPath, const QString &nameForMessages);

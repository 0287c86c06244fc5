#pragma once

#include "platform/system/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

struct ConfigRecord;

// The batch files of a job's two stages: their lines, built from the
// settings and the selected tracks, and how they are written.

inline const QString kRipBatchName = QStringLiteral("cddaset.bat");
inline const QString kEncodeBatchName = QStringLiteral("l3encset.bat");

// What a stage writes into its batch file and shows in the main window.
struct BatchPlan
{
    QStringList lines;     // one per track, in list order
    QString lastShownLine; // "Command Line last used" after the stage; empty: it keeps what it shows

    friend bool operator==(const BatchPlan &, const BatchPlan &) = default;
};

// `tracks` are the CD track numbers of the selected entries, in list order;
// the k-th of them (from 1) is ripped into tmpfil<k>.wav.
BatchPlan ripBatch(const ConfigRecord &config, const QString &tempFolder, const QList<int> &tracks);

// One line per track whose tmpfil<k>.wav exists (asked of `wavExists` by
// its DOS name); a missing file keeps its number, so the tracks after it
// still find their own files.
BatchPlan encodeBatch(const ConfigRecord &config, const QString &tempFolder, const QList<int> &tracks,
                      const std::function<bool(const QString &)> &wavExists);

// The lines, each ended by CR LF, and nothing else.
QByteArray batchFileContent(const QStringList &lines);

// Writes the batch file (a DOS name) afresh, whole or not at all, for the
// user alone: whatever is in its place, a link too, is replaced and never
// written through, so nobody else who can write in the folder decides what
// runs. The DOS name is resolved once; the host path written is returned,
// for the run to name that very file and no twin that differs in case only.
// Fails with a message naming the file and the reason.
platform::Result<QString> writeBatchFile(const QString &dosName, const QStringList &lines);

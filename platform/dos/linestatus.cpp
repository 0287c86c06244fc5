#include "platform/dos/linestatus.h"

#include <QList>

namespace platform {

namespace {

constexpr const char *kNotFound = "not-found";
constexpr const char *kNotStarted = "not-started";
constexpr const char *kRefused = "refused";

} // namespace

QByteArray lineStatusRecord(qsizetype lineNumber, const LineStatus &status)
{
    QByteArray record = QByteArray::number(lineNumber) + ' ';
    switch (status.kind) {
    case LineStatus::Exited:
        record += QByteArray::number(status.exitStatus);
        break;
    case LineStatus::NotFound:
        record += kNotFound;
        break;
    case LineStatus::NotStarted:
        record += kNotStarted;
        break;
    case LineStatus::Refused:
        record += kRefused;
        break;
    }
    return record + '\n';
}

QMap<qsizetype, LineStatus> parseLineStatuses(QByteArrayView records)
{
    QMap<qsizetype, LineStatus> statuses;
    QList<qsizetype> doubled;
    QList<QByteArray> lines = records.toByteArray().split('\n');
    lines.removeLast(); // empty, or a record without its line end: cut short
    for (const QByteArray &record : std::as_const(lines)) {
        const QList<QByteArray> fields = record.split(' ');
        if (fields.size() != 2)
            continue;
        bool isNumber = false;
        const qsizetype line = fields[0].toLongLong(&isNumber);
        if (!isNumber || line < 1 || fields[0].startsWith('+'))
            continue;
        LineStatus status;
        const QByteArray &how = fields[1];
        if (how == kNotFound) {
            status.kind = LineStatus::NotFound;
        } else if (how == kNotStarted) {
            status.kind = LineStatus::NotStarted;
        } else if (how == kRefused) {
            status.kind = LineStatus::Refused;
        } else {
            status.exitStatus = how.toInt(&isNumber);
            if (!isNumber || status.exitStatus < 0 || how.startsWith('+'))
                continue;
        }
        if (statuses.contains(line))
            doubled.append(line);
        statuses.insert(line, status);
    }
    for (qsizetype line : doubled)
        statuses.remove(line);
    return statuses;
}

} // namespace platform

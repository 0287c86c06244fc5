#include "tools/command/batchfile.h"

#include <QFile>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

QList<QByteArray> batchLines(const QByteArray &text)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast(); // the end of the last line, not a line of its own
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

bool isBlankLine(const QByteArray &line)
{
    for (const char c : line) {
        if (c != ' ' && c != '\t')
            return false;
    }
    return true;
}

QString unsafeBatchReason(uid_t owner, mode_t mode, uid_t user)
{
    if (!S_ISREG(mode))
        return QStringLiteral("it is not an ordinary file");
    if (owner != user)
        return QStringLiteral("it belongs to another user (user id %1)").arg(owner);
    if (mode & (S_IWGRP | S_IWOTH))
        return QStringLiteral("others can write to it (permissions %1); only its owner may")
            .arg(mode & 07777, 4, 8, QChar(u'0'));
    return {};
}

platform::Result<QByteArray> readBatchFile(const QString &hostPath, const QString &nameForMessages)
{
    using Failure = platform::Result<QByteArray>;
    // O_NONBLOCK: a FIFO put in the file's place must not hang the open; the
    // check below refuses it.
    const int fd = open(QFile::encodeName(hostPath).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return Failure::failure(QStringLiteral("The batch file %1 cannot be read: %2.")
                                    .arg(nameForMessages, QString::fromLocal8Bit(strerror(errno))));
    struct stat info;
    if (fstat(fd, &info) != 0) {
        const int error = errno;
        close(fd);
        return Failure::failure(QStringLiteral("The batch file %1 cannot be read: %2.")
                                    .arg(nameForMessages, QString::fromLocal8Bit(strerror(error))));
    }
    if (const QString reason = unsafeBatchReason(info.st_uid, info.st_mode, geteuid()); !reason.isEmpty()) {
        close(fd);
        return Failure::failure(QStringLiteral("The batch file %1 was not run: %2.").arg(nameForMessages, reason));
    }

    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        close(fd);
        return Failure::failure(QStringLiteral("The batch file %1 cannot be read: %2.").arg(nameForMessages, file.errorString()));
    }
    QByteArray text = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return Failure::failure(QStringLiteral("The batch file %1 cannot be read: %2.").arg(nameForMessages, file.errorString()));
    return text;
}

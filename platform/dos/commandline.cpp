#include "platform/dos/commandline.h"

namespace platform {

QList<QByteArray> splitCommandLine(const QByteArray &line)
{
    QList<QByteArray> arguments;
    QByteArray current;
    bool inArgument = false; // also true for an argument that is just ""
    bool quoted = false;
    for (const char c : line) {
        if (c == '"') {
            quoted = !quoted;
            inArgument = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument)
                arguments.append(current);
            current.clear();
            inArgument = false;
        } else {
            current.append(c);
            inArgument = true;
        }
    }
    if (inArgument)
        arguments.append(current);
    return arguments;
}

QStringList splitCommandLine(const QString &line)
{
    QStringList arguments;
    for (const QByteArray &argument : splitCommandLine(line.toUtf8()))
        arguments.append(QString::fromUtf8(argument));
    return arguments;
}

} // namespace platform

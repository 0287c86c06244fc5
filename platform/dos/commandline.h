#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace platform {

// Splits one command line into its arguments, as the console's command
// processor does: blanks and tabs separate arguments, double quotes group
// them and are removed (a"b c"d is one argument, ab cd; "" is an empty one;
// an unclosed quote runs to the end of the line). Nothing else has a meaning:
// & | > < % ; $ and backquotes are plain characters.
// Works on bytes, so arguments reach a program exactly as they were written.
QList<QByteArray> splitCommandLine(const QByteArray &line);
QStringList splitCommandLine(const QString &line);

} // namespace platform

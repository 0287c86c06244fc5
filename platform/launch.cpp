#include "platform/launch.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

Status launchDetached(const QString &program, const QStringList &arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return Status::failure(QStringLiteral("The program %1 cannot be started: it is not on the search path.").arg(program));
    QProcess process;
    process.setProgram(found);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return Status::failure(
            QStringLiteral("The program %1 cannot be started: %2.").arg(program, process.errorString()));
    return success();
}

} // namespace platform

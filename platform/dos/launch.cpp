#include "platform/dos/launch.h"

#include "platform/system/visibletext.h"

#include <QProcess>
#include <QStandardPaths>

namespace platform {

Status launchDetached(const QString &program, const QStringList &arguments)
{
    const QString found = QStandardPaths::findExecutable(program);
    if (found.isEmpty())
        return Status::failure(QStringLiteral("The program %1 cannot be started: it is not on the search path.").arg(visibleText(program)));
    if (Status started = startDetached(found, arguments); !started)
        return Status::failure(QStringLiteral("The program %1 cannot be started: %2.").arg(visibleText(program), started.error()));
    return success();
}

Status startDetached(const QString &programPath, const QStringList &arguments, const QString &workingDir)
{
    QProcess process;
    process.setProgram(programPath);
    process.setArguments(arguments);
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached())
        return Status::failure(process.errorString());
    return success();
}

} // namespace platform

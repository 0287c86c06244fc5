#include "tools/command/arguments.h"

#include "platform/dos/dospath.h"
#include "platform/system/visibletext.h"

#include <QFile>

namespace {

ProcessorArguments refused(const QString &message)
{
    ProcessorArguments parsed;
    parsed.outcome = ProcessorArguments::Outcome::Refused;
    parsed.error = message;
    return parsed;
}

// The call's field an option's value goes into; null for an argument that
// is no option of a value.
QString *optionValue(platform::ProcessorCall &call, const QByteArray &argument)
{
    using namespace platform;
    return argument == kHoldLockOption     ? &call.lockFile
           : argument == kLineStatusOption ? &call.lineStatusFile
           : argument == kTitleOption      ? &call.title
           : argument == kCdDriveOption    ? &call.cdDrive
           : argument == kFolderOption     ? &call.folder
                                           : nullptr;
}

} // namespace

ProcessorArguments parseProcessorArguments(const QList<QByteArray> &arguments)
{
    ProcessorArguments parsed;
    platform::ProcessorCall &call = parsed.call;
    const qsizetype count = arguments.size();
    qsizetype i = 0;
    bool optionsEnded = false;
    for (; i < count; ++i) {
        const QByteArray &argument = arguments.at(i);
        if (argument == "--help" || argument == "-h" || argument == "/?") {
            parsed.outcome = ProcessorArguments::Outcome::Help;
            return parsed;
        }
        if (QString *value = optionValue(call, argument)) {
            if (++i >= count)
                return refused(QStringLiteral("%1 needs a value.").arg(platform::visibleText(argument)));
            *value = QFile::decodeName(arguments.at(i));
            if (value == &call.folder)
                parsed.folder = arguments.at(i);
            if (value == &call.cdDrive) {
                const platform::Result<QString> drive = platform::cdDriveName(call.cdDrive);
                if (!drive)
                    return refused(QStringLiteral("%1: %2.").arg(QLatin1StringView(platform::kCdDriveOption), drive.error()));
                call.cdDrive = drive.value();
            }
            continue;
        }
        if (argument == platform::kEndOfOptions) {
            optionsEnded = true;
            ++i;
            break;
        }
        if (argument.startsWith("--"))
            return refused(QStringLiteral("unknown option %1.").arg(platform::excerpt(argument)));
        break;
    }
    if (i >= count)
        return refused(QStringLiteral("no batch file and no /C line given."));
    if (!optionsEnded && arguments.at(i).compare(platform::kCommandLineSwitch, Qt::CaseInsensitive) == 0) {
        if (i + 1 >= count)
            return refused(QStringLiteral("/C needs a command line."));
        call.commandLine = true;
        parsed.line = arguments.mid(i + 1).join(' ');
        call.text = QFile::decodeName(parsed.line);
        return parsed;
    }
    if (i + 1 < count)
        return refused(QStringLiteral("one batch file only; %1 is one too many.").arg(platform::excerpt(arguments.at(i + 1))));
    // Decoded, a name that is not UTF-8 text would name another file.
    const platform::Result<QString> name = platform::argumentText(arguments.at(i));
    if (!name)
        return refused(name.error());
    call.text = name.value();
    parsed.shownBatchFile = platform::visibleText(arguments.at(i));
    return parsed;
}

#include "platform/dos/consoleprotocol.h"

#include "platform/system/visibletext.h"

namespace platform {

bool consoleIsWindowless()
{
    return qEnvironmentVariable(kConsoleVariable) == QLatin1StringView(kWindowlessValue);
}

Result<QString> cdDriveName(const QString &text)
{
    // A to Z only: the lower case of another script's letter may be one of them.
    const auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (text.size() == 2 && isAsciiLetter(text.at(0)) && text.at(1) == u':')
        return text.toLower();
    return Result<QString>::failure(
        QStringLiteral("\"%1\" is no drive letter and colon (such as e:)").arg(visibleText(text)));
}

QStringList processorArguments(const ProcessorCall &call)
{
    QStringList arguments;
    const auto option = [&](const char *name, const QString &value) {
        if (!value.isEmpty())
            arguments << QLatin1StringView(name) << value;
    };
    option(kHoldLockOption, call.lockFile);
    option(kLineStatusOption, call.lineStatusFile);
    option(kCdDriveOption, call.cdDrive);
    option(kFolderOption, call.folder);
    option(kTitleOption, call.title);
    arguments << QLatin1StringView(call.commandLine ? kCommandLineSwitch : kEndOfOptions) << call.text;
    return arguments;
}

} // namespace platform

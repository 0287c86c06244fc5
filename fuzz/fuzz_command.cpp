// The command processor's input: a batch file read line by line, each line
// split into a program and its arguments, and the look-up of the program
// it names (in a current folder and a $PATH of the target's own; nothing
// found is ever run). The lines come back as the file holds them, and the
// split agrees with a plain split wherever no quote is involved. Each line's
// arguments are also taken as command.com's own: a call read from them is
// written out as a console writes it and reads back the same.
#include "fuzz/support/scratchhome.h"

#include "platform/dos/commandline.h"
#include "platform/dos/consoleprotocol.h"
#include "tools/command/arguments.h"
#include "tools/command/batchfile.h"
#include "tools/command/programsearch.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

QString batchPath()
{
    return fuzz::driveC() + QStringLiteral("/windows/temp/cddaset.bat");
}

QString currentFolder()
{
    return fuzz::driveC() + QStringLiteral("/l3enc");
}

QString pathVariable()
{
    return fuzz::scratchHome() + QStringLiteral("/bin::") + fuzz::driveC() + QStringLiteral("/cdda");
}

void makeProgram(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    fuzz::writeBytes(path, "#!/bin/sh\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Lines as the file holds them: cut at LF, one CR before it dropped.
QList<QByteArray> expectedLines(const QByteArray &content)
{
    QList<QByteArray> lines = content.split('\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray &line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
    }
    return lines;
}

void checkBatchFile(const QByteArray &content)
{
    if (!fuzz::writeBytes(batchPath(), content))
        return;
    const auto opened = BatchFile::open(batchPath(), QStringLiteral("c:\\windows\\temp\\cddaset.bat"));
    if (!opened)
        fuzz::finding("a batch file of the user's own is refused", opened.error());
    const QList<QByteArray> expected = expectedLines(content);
    BatchFile &file = *opened.value();
    QByteArray line;
    qsizetype count = 0;
    for (;;) {
        const BatchFile::Read read = file.nextLine(line);
        if (read == BatchFile::Read::End)
            break;
        if (read == BatchFile::Read::Failed) {
            // Only a line too long to run stops the reading here.
            if (count >= expected.size() || expected.at(count).size() <= kMaxBatchLineLength)
                fuzz::finding("a batch file fails to read", file.error());
            return;
        }
        if (count >= expected.size() || line != expected.at(count))
            fuzz::finding("a batch line differs from the file's", QString::number(count + 1));
        ++count;
        if (file.lineNumber() != count)
            fuzz::finding("a batch line has the wrong number");
        isBlankLine(line);
    }
    if (count != expected.size())
        fuzz::finding("a batch file ends before its last line");
}

void checkProcessorArguments(const QList<QByteArray> &arguments)
{
    const ProcessorArguments parsed = parseProcessorArguments(arguments);
    if (parsed.outcome != ProcessorArguments::Outcome::Run)
        return;
    QList<QByteArray> written;
    for (const QString &argument : platform::processorArguments(parsed.call))
        written.append(QFile::encodeName(argument));
    const ProcessorArguments again = parseProcessorArguments(written);
    if (again.outcome != ProcessorArguments::Outcome::Run || !(again.call == parsed.call))
        fuzz::finding("a processor call reads back otherwise than it was written", again.error);
}

void checkSplit(const QByteArray &line)
{
    const QList<QByteArray> arguments = platform::splitCommandLine(line);
    if (!line.contains('"')) {
        QList<QByteArray> plain;
        for (const QByteArray &blankSeparated : line.split(' ')) {
            for (const QByteArray &piece : blankSeparated.split('\t')) {
                if (!piece.isEmpty())
                    plain.append(piece);
            }
        }
        if (arguments != plain)
            fuzz::finding("a line without quotes splits otherwise than at its blanks");
    }
    for (const QByteArray &argument : arguments) {
        if (argument.contains('"'))
            fuzz::finding("an argument keeps a double quote");
    }
    if (QByteArrayView(line).isValidUtf8()) {
        const QStringList texts = platform::splitCommandLine(QString::fromUtf8(line));
        if (texts.size() != arguments.size())
            fuzz::finding("a line splits otherwise as text than as bytes");
    }
    checkProcessorArguments(arguments);
    if (arguments.isEmpty())
        return;
    const QString name = QFile::decodeName(arguments.first());
    const std::optional<FoundProgram> found = findProgram(name, currentFolder(), pathVariable());
    if (found && !QFileInfo(found->hostPath).isFile())
        fuzz::finding("a program is found that is no file", found->hostPath);
    candidateNames(name);
    lastResortName(name);
    namesAFolder(name);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    makeProgram(fuzz::driveC() + QStringLiteral("/cdda/cdda.exe"));
    makeProgram(fuzz::driveC() + QStringLiteral("/l3enc/L3ENC.EXE"));
    makeProgram(fuzz::scratchHome() + QStringLiteral("/bin/sleep"));
    fuzz::writeBytes(fuzz::driveC() + QStringLiteral("/l3enc/job.bat"), "l3enc a b\r\n");
    fuzz::writeBytes(fuzz::driveC() + QStringLiteral("/l3enc/stray"), "");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    checkBatchFile(content);
    // Each line as the processor splits it (the first few: a line costs a look-up).
    const QList<QByteArray> lines = expectedLines(content);
    for (qsizetype i = 0; i < lines.size() && i < 8; ++i)
        checkSplit(lines.at(i));
    return 0;
}

#include "tools/command/processor.h"

#include "platform/dos/commandline.h"
#include "platform/dos/currentfolder.h"
#include "platform/system/spawn.h"
#include "platform/system/stopsignals.h"
#include "platform/system/visibletext.h"
#include "tools/command/batchfile.h"
#include "tools/command/programsearch.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <sys/wait.h>
#include <unistd.h>

namespace {

bool interrupted()
{
    return platform::stopSignalSeen() != 0;
}

// Deep enough for any sensible nesting, and an end to a batch that runs itself.
constexpr int kMaxNesting = 16;
// The batch files one processor run may run, nested ones counted: a job runs
// one. Depth alone does not bound the work: sixteen files, each running the
// next ten times, would make some 10^15 runs.
constexpr int kMaxBatchRuns = 1000;

// Everything the processor writes goes through here, shown visibly, so that
// no line or name can send the terminal a control sequence.
void writeLine(FILE *stream, const QByteArray &bytes)
{
    const QByteArray shown = platform::visibleText(bytes).toUtf8();
    std::fwrite(shown.constData(), 1, size_t(shown.size()), stream);
    std::fputc('\n', stream);
    std::fflush(stream);
}

} // namespace

void sayLine(const QString &text)
{
    writeLine(stdout, text.toLocal8Bit());
}

void complainLine(const QString &text)
{
    std::fflush(stdout);
    writeLine(stderr, text.toLocal8Bit());
}

void CommandProcessor::catchInterrupts()
{
    // SIGINT only: the window closing or a kill ends the processor as their
    // default does. A CTRL-C breaks off a wait for input.
    platform::flagSignals({SIGINT}, platform::CallsOnSignal::BreakOff);
}

bool CommandProcessor::takeInterrupt()
{
    return platform::takeStopSignal() != 0;
}

CommandProcessor::CommandProcessor()
{
    m_onTerminal = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &m_terminalModes) == 0;
}

int CommandProcessor::exitStatus() const
{
    if (m_stopped)
        return 130;
    if (m_batchFailed)
        return 2;
    if (m_programFailed)
        return 1;
    return m_lastStatus;
}

void CommandProcessor::runBatchFile(const QString &hostPath, const QString &shownName)
{
    if (ended())
        return;
    if (m_depth >= kMaxNesting) {
        refuseBatch(QStringLiteral("The batch file %1 was not run: batch files are nested more than %2 deep.")
                        .arg(shownName, QString::number(kMaxNesting)));
        return;
    }
    if (m_batchRuns >= kMaxBatchRuns) {
        refuseBatch(QStringLiteral("The batch file %1 was not run: %2 batch files have been run already, as many as "
                                   "one run of the command processor may run.")
                        .arg(shownName, QString::number(kMaxBatchRuns)));
        return;
    }
    const platform::Result<std::unique_ptr<BatchFile>> opened = BatchFile::open(hostPath, shownName);
    if (!opened) {
        refuseBatch(opened.error());
        return;
    }
    BatchFile &file = *opened.value();

    ++m_batchRuns;
    ++m_depth;
    QByteArray line;
    BatchFile::Read read = BatchFile::Read::Line;
    while (!ended()) {
        read = file.nextLine(line);
        if (read != BatchFile::Read::Line)
            break;
        if (isBlankLine(line))
            continue;
        if (line.contains('\0')) {
            complainLine(QStringLiteral("Line %1 of %2 was not run: it holds a NUL character.")
                             .arg(file.lineNumber())
                             .arg(shownName));
            m_programFailed = true;
            if (m_depth == 1)
                recordLineStatus(file.lineNumber(), {platform::LineStatus::Refused});
            continue;
        }
        const std::optional<platform::LineStatus> status = runLine(line);
        if (status && m_depth == 1)
            recordLineStatus(file.lineNumber(), *status);
    }
    --m_depth;
    if (read == BatchFile::Read::Failed)
        refuseBatch(file.error());
}

void CommandProcessor::refuseBatch(const QString &message)
{
    complainLine(message);
    // The batch files that ran this one end too: what they would run next
    // was written to follow work that has not been done.
    if (m_depth > 0)
        complainLine(QStringLiteral("The batch that ran it was stopped too."));
    m_batchFailed = true;
}

std::optional<platform::LineStatus> CommandProcessor::runLine(const QByteArray &line)
{
    if (interrupted()) { // CTRL-C between two lines
        m_stopped = true;
        return std::nullopt;
    }
    const QList<QByteArray> arguments = platform::splitCommandLine(line);
    if (arguments.isEmpty())
        return std::nullopt;
    echo(line);
    const QString name = QFile::decodeName(arguments.first());
    const QString shownName = platform::visibleText(arguments.first());
    const std::optional<FoundProgram> found = findProgram(name, QDir::currentPath(), qEnvironmentVariable("PATH"));
    if (!found) {
        complainLine(QStringLiteral("Bad command or file name: %1").arg(shownName));
        m_programFailed = true;
        return platform::LineStatus{platform::LineStatus::NotFound};
    }
    if (!found->isBatch)
        return runProgram(found->hostPath, arguments, shownName);
    runBatchFile(found->hostPath, shownName);
    // As the status of a run of that batch alone would be, but for a
    // program not found earlier.
    return platform::LineStatus{platform::LineStatus::Exited, m_stopped ? 130 : m_batchFailed ? 2 : m_lastStatus};
}

platform::LineStatus CommandProcessor::runProgram(const QString &hostPath, const QList<QByteArray> &arguments,
                                                  const QString &shownName)
{
    platform::SpawnRequest request;
    request.program = QFile::encodeName(hostPath);
    request.argv = arguments;
    request.argv.first() = request.program; // a path the program can find itself by

    pid_t pid;
    {
        // A CTRL-C that comes while the program is being started reaches only
        // us, as the program is not there yet: it is held back until the start
        // is over and then passed on.
        const platform::SignalsHeld held({SIGINT});
        if (interrupted()) {
            m_stopped = true;
            return {platform::LineStatus::Exited, 128 + SIGINT};
        }
        const platform::Result<pid_t> started = platform::spawnProcess(request);
        if (!started) {
            complainLine(QStringLiteral("Cannot run %1 (%2): %3.").arg(shownName, platform::visibleText(hostPath), started.error()));
            m_programFailed = true;
            return {platform::LineStatus::NotStarted};
        }
        pid = started.value();
    }
    if (interrupted())
        kill(pid, SIGINT);

    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    restoreTerminalModes();
    if (WIFSIGNALED(status)) {
        m_lastStatus = 128 + WTERMSIG(status);
        if (WTERMSIG(status) == SIGINT)
            m_stopped = true;
    } else {
        m_lastStatus = WEXITSTATUS(status);
    }
    if (interrupted())
        m_stopped = true;
    return {platform::LineStatus::Exited, m_lastStatus};
}

void CommandProcessor::recordLineStatus(qsizetype lineNumber, const platform::LineStatus &status) const
{
    if (m_lineStatusFd < 0)
        return;
    // One write a record, straight to the file: what a line ended with is
    // there even when the console is closed during the next line.
    const QByteArray record = platform::lineStatusRecord(lineNumber, status);
    while (::write(m_lineStatusFd, record.constData(), size_t(record.size())) < 0 && errno == EINTR) {
    }
}

void CommandProcessor::echo(const QByteArray &line) const
{
    const platform::Result<QString> folder = platform::currentDosFolder();
    const QByteArray prompt = folder ? folder.value().toLocal8Bit() : QFile::encodeName(QDir::currentPath());
    writeLine(stdout, prompt + '>' + line);
}

void CommandProcessor::restoreTerminalModes() const
{
    // A program stopped halfway may leave the terminal without echo.
    if (m_onTerminal)
        tcsetattr(STDIN_FILENO, TCSADRAIN, &m_terminalModes);
}

#include "platform/dos/console.h"

#include "platform/dos/currentfolder.h"

#include "platform/dos/commandline.h"
#include "platform/dos/homepath.h"
#include "platform/dos/launch.h"
#include "platform/dos/toolfiles.h"
#include "platform/system/ordinaryfile.h"
#include "platform/system/spawn.h"
#include "platform/system/systemerror.h"
#include "platform/system/visibletext.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

namespace {

const QString kProcessorName = QString::fromLatin1(kCommandProcessorFile);
constexpr int kMaxTitleLength = 200;

Result<QString> processorPath()
{
    const QString path = toolPath(QLatin1StringView(kCommandProcessorFile));
    if (access(QFile::encodeName(path).constData(), X_OK) != 0)
        return Result<QString>::failure(
            QStringLiteral("The command processor %1 cannot be run: %2.").arg(visibleText(path), systemError(errno)));
    return path;
}

Result<QString> workingFolder(const QString &hostWorkingDir)
{
    if (hostWorkingDir.isEmpty())
        return currentHostFolder();
    const QFileInfo folder(hostWorkingDir);
    if (!folder.isDir())
        return Result<QString>::failure(
            QStringLiteral("The folder %1 for the console does not exist.").arg(visibleText(hostWorkingDir)));
    // Checked here so that the message names the folder, not the terminal.
    if (access(QFile::encodeName(hostWorkingDir).constData(), X_OK) != 0)
        return Result<QString>::failure(
            QStringLiteral("The folder %1 for the console cannot be entered: %2.").arg(visibleText(hostWorkingDir), systemError(errno)));
    return folder.absoluteFilePath();
}

QList<QByteArray> encoded(const QStringList &arguments)
{
    QList<QByteArray> bytes;
    for (const QString &argument : arguments)
        bytes.append(QFile::encodeName(argument));
    return bytes;
}

// The terminal program as an absolute host path (it is started from the
// console's folder, not ours), looked up on the search path when it is a
// bare name.
Result<QString> terminalProgram(const QString &name)
{
    const QFileInfo named(name);
    const QString found = name.contains(u'/') ? (named.isExecutable() ? named.absoluteFilePath() : QString())
                                              : QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        return Result<QString>::failure(QStringLiteral("The console window cannot be opened: the terminal program %1 "
                                                       "was not found (see the terminal setting, RIPSTATION_TERMINAL).")
                                            .arg(visibleText(name)));
    return found;
}

struct Launch
{
    QString program;
    QStringList arguments; // after the program
    QString displayName;   // for messages
};

// What to start for the task: the terminal with the processor in it, or the
// processor alone when there is no window.
Result<Launch> launchFor(const ConsoleTask &task, const QString &folder, const ProcessorFiles &files)
{
    // Said here, before a window opens only to show the processor refusing it.
    if (!task.cdDrive.isEmpty()) {
        if (const Result<QString> drive = cdDriveName(task.cdDrive); !drive)
            return Result<Launch>::failure(QStringLiteral("The console window cannot be opened: the CD-ROM drive %1.")
                                               .arg(drive.error()));
    }
    const Result<QString> processor = processorPath();
    if (!processor)
        return Result<Launch>::failure(processor.error());
    const bool windowless = consoleIsWindowless();
    const ProcessorCall call = processorCall(task, files, folder, windowless);
    if (windowless)
        return Launch{processor.value(), processorArguments(call), kProcessorName};
    QStringList command = terminalCommand(terminalSetting(), call.title,
                                          QStringList{processor.value()} + processorArguments(call));
    const Result<QString> terminal = terminalProgram(command.first());
    if (!terminal)
        return Result<Launch>::failure(terminal.error());
    const QString name = command.takeFirst();
    return Launch{terminal.value(), command, name};
}

} // namespace

QStringList terminalSetting()
{
    if (qEnvironmentVariableIsSet("RIPSTATION_TERMINAL"))
        return splitCommandLine(qEnvironmentVariable("RIPSTATION_TERMINAL"));
    // A file that cannot be read, or is no ordinary file (a pipe would hang
    // every launch), leaves the built-in terminal, as no file does.
    QFile file;
    if (!openOrdinaryFile(homePath() + QStringLiteral("/terminal")).handTo(file, QIODevice::Text))
        return {};
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            return splitCommandLine(line);
    }
    return {};
}

QString consoleTitle(const ConsoleTask &task)
{
    QString title;
    for (const char32_t c : codePoints(task.title.isEmpty() ? task.text : task.title)) {
        if (showsOnOneLine(c))
            title += QStringView(QChar::fromUcs4(c));
    }
    title = title.trimmed();
    if (title.size() > kMaxTitleLength) {
        qsizetype cut = kMaxTitleLength - 3;
        if (title.at(cut - 1).isHighSurrogate())
            --cut; // never half a character
        title = title.left(cut) + QStringLiteral("...");
    }
    return title;
}

ProcessorCall processorCall(const ConsoleTask &task, const ProcessorFiles &files, const QString &hostFolder,
                            bool windowless)
{
    ProcessorCall call;
    call.lockFile = files.lockFile;
    call.lineStatusFile = files.lineStatusFile;
    call.cdDrive = task.cdDrive;
    call.folder = hostFolder;
    if (!windowless)
        call.title = consoleTitle(task);
    call.commandLine = task.kind == ConsoleTask::CommandLine;
    call.text = task.text;
    return call;
}

QStringList terminalCommand(const QStringList &setting, const QString &title, const QStringList &processorCommand)
{
    if (setting.isEmpty()) {
        // -e must come last: everything after it is the program and its arguments.
        return QStringList{QStringLiteral("xterm"), QStringLiteral("-T"), title, QStringLiteral("-n"), title,
                           QStringLiteral("-e")}
               + processorCommand;
    }
    return setting + processorCommand;
}

Result<std::unique_ptr<ConsoleRun>> runInConsole(const ConsoleTask &task, const QString &hostWorkingDir)
{
    using Failure = Result<std::unique_ptr<ConsoleRun>>;
    const Result<QString> folder = workingFolder(hostWorkingDir);
    if (!folder)
        return Failure::failure(folder.error());

    std::unique_ptr<ConsoleRun> run(new ConsoleRun);
    run->m_windowless = consoleIsWindowless();
    // In a folder only we can enter, so nobody else can take or swap the
    // lock, or write the record of the lines.
    if (!run->m_privateDir.isValid())
        return Failure::failure(QStringLiteral("The console window cannot be opened: no private temporary folder "
                                               "can be made in %1 (%2).")
                                    .arg(visibleText(QDir::tempPath()), run->m_privateDir.errorString()));
    // Creates a file of ours there, opened with `flags`, into `fd`.
    const auto createFile = [&](const QString &name, int flags, int &fd) -> Result<QString> {
        const QString path = run->m_privateDir.filePath(name);
        fd = open(QFile::encodeName(path).constData(), flags | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0)
            return Result<QString>::failure(QStringLiteral("The console window cannot be opened: the file %1 cannot "
                                                           "be created (%2).")
                                                .arg(visibleText(path), systemError(errno)));
        return path;
    };
    ProcessorFiles files;
    if (!run->m_windowless) {
        const Result<QString> lockFile = createFile(QStringLiteral("console.lock"), O_RDWR, run->m_lockFd);
        if (!lockFile)
            return Failure::failure(lockFile.error());
        files.lockFile = lockFile.value();
    }
    if (task.kind == ConsoleTask::BatchFile) {
        const Result<QString> lineStatusFile = createFile(QStringLiteral("lines"), O_RDONLY, run->m_lineStatusFd);
        if (!lineStatusFile)
            return Failure::failure(lineStatusFile.error());
        files.lineStatusFile = lineStatusFile.value();
    }

    const Result<Launch> launch = launchFor(task, folder.value(), files);
    if (!launch)
        return Failure::failure(launch.error());
    SpawnRequest request;
    request.program = QFile::encodeName(launch->program);
    request.argv = encoded(QStringList{launch->displayName} + launch->arguments);
    request.workingDir = QFile::encodeName(folder.value());
    request.newSession = !run->m_windowless;
    request.nullInput = true;
    const Result<pid_t> pid = spawnProcess(request);
    if (!pid)
        return Failure::failure(QStringLiteral("The console window cannot be opened: %1 cannot be started (%2).")
                                    .arg(visibleText(launch->program), pid.error()));
    run->m_pid = pid.value();
    run->m_terminalName = launch->displayName;
    run->m_endWatch = run->m_windowless ? ConsoleEndWatch::forProcessor(run->m_pid)
                                        : ConsoleEndWatch::forWindow(run->m_pid, run->m_lockFd, files.lockFile);
    return Result<std::unique_ptr<ConsoleRun>>(std::move(run));
}

Status startInConsole(const ConsoleTask &task, const QString &hostWorkingDir)
{
    const Result<QString> folder = workingFolder(hostWorkingDir);
    if (!folder)
        return Status::failure(folder.error());
    const Result<Launch> launch = launchFor(task, folder.value(), {});
    if (!launch)
        return Status::failure(launch.error());
    if (Status started = startDetached(launch->program, launch->arguments, folder.value()); !started)
        return Status::failure(QStringLiteral("The console window cannot be opened: %1 cannot be started (%2).")
                                   .arg(visibleText(launch->program), started.error()));
    return success();
}

ConsoleRun::~ConsoleRun()
{
    m_endWatch.reset();
    // A run still going is left to the user, and a terminal may outlive the
    // processor by a moment: whatever child is left is reaped when it ends.
    reapTerminal();
    if (m_pid > 0 && !m_exitStatus) {
        try {
            std::thread([pid = m_pid] {
                while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (const std::system_error &) {
            // No thread to be had: the child stays a zombie until we end.
        }
    }
    if (m_lockFd >= 0)
        close(m_lockFd);
    if (m_lineStatusFd >= 0)
        close(m_lineStatusFd);
}

QMap<qsizetype, LineStatus> ConsoleRun::lineStatuses() const
{
    // Read through the descriptor we created the file with: whatever its
    // name may point at by now does not count. A job's record is a few
    // hundred bytes; what lies past this bound is not read.
    constexpr qsizetype kMaxRecord = 64 * 1024;
    if (m_lineStatusFd < 0)
        return {};
    QByteArray records(kMaxRecord, Qt::Uninitialized);
    qsizetype size = 0;
    while (size < kMaxRecord) {
        const ssize_t n = pread(m_lineStatusFd, records.data() + size, size_t(kMaxRecord - size), off_t(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        size += n;
    }
    records.truncate(size);
    return parseLineStatuses(records);
}

bool ConsoleRun::hasEnded()
{
    if (m_ended)
        return true;
    // Taken back before looking, so that news that comes meanwhile wakes
    // the caller again.
    if (m_endWatch)
        m_endWatch->drain();
    reapTerminal();
    if (m_windowless) {
        if (m_exitStatus)
            end();
        return m_ended;
    }

    // The processor writes into the lock file only once it holds the lock, so
    // a file with content and a lock free again means it has ended. Looking
    // at the content first keeps a lock not yet taken from passing for one
    // already dropped.
    if (processorHasStarted()) {
        if (!processorHoldsLock())
            end(m_error);
        return m_ended;
    }
    if (!m_exitStatus)
        return false; // the terminal is still opening its window
    if (*m_exitStatus != 0) {
        end(QStringLiteral("The console window could not be opened: %1 ended with status %2 before the command "
                           "processor started.")
                .arg(visibleText(m_terminalName), QString::number(*m_exitStatus)));
    } else if (m_sinceTerminalExit.hasExpired(m_startupTimeout.count())) {
        end(QStringLiteral("The console window could not be opened: the command processor had not started %1 "
                           "seconds after %2 returned.")
                .arg(m_startupTimeout.count() / 1000.0)
                .arg(visibleText(m_terminalName)));
    }
    return m_ended;
}

std::optional<std::chrono::milliseconds> ConsoleRun::startupTimeLeft() const
{
    if (m_ended || m_windowless || !m_exitStatus || *m_exitStatus != 0 || processorHasStarted())
        return std::nullopt;
    // One millisecond more: the run is given up once the timeout has passed, not at it.
    const std::chrono::milliseconds left = m_startupTimeout - std::chrono::milliseconds(m_sinceTerminalExit.elapsed());
    return std::max(left, std::chrono::milliseconds(0)) + std::chrono::milliseconds(1);
}

bool ConsoleRun::processorHasStarted() const
{
    struct stat info;
    return fstat(m_lockFd, &info) == 0 && info.st_size > 0;
}

bool ConsoleRun::processorHoldsLock()
{
    if (flock(m_lockFd, LOCK_EX | LOCK_NB) == 0)
        return false;
    if (errno == EWOULDBLOCK || errno == EINTR)
        return true;
    // The lock cannot be asked about at all: end rather than wait forever.
    m_error = QStringLiteral("The end of the console window cannot be learnt: %1.").arg(systemError(errno));
    return false;
}

void ConsoleRun::reapTerminal()
{
    if (m_pid <= 0 || m_exitStatus)
        return;
    int status;
    const pid_t reaped = waitpid(m_pid, &status, WNOHANG);
    if (reaped == m_pid) {
        m_exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        m_sinceTerminalExit.start();
    } else if (reaped < 0 && errno == ECHILD) {
        // Someone else reaped it; its status is unknown, take it as a success.
        m_exitStatus = 0;
        m_sinceTerminalExit.start();
    }
}

void ConsoleRun::end(const QString &error)
{
    m_ended = true;
    m_error = error;
    if (m_endWatch)
        m_endWatch->stop();
    if (m_lockFd >= 0) {
        close(m_lockFd);
        m_lockFd = -1;
    }
}

} // namespace platform

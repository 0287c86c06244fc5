#pragma once

// Launching a batch file or one command line in a console window of its own,
// and learning when that run has ended.
//
// A console window is a terminal emulator (xterm unless the terminal setting
// names another) running the command processor command.com from the tools
// folder, told what to run as platform/dos/consoleprotocol.h says. The run
// has ended when the processor has ended: the user pressed Enter after the
// last line or closed the window, or the window was killed. The terminal's
// own process says nothing about that (some terminals hand the window to a
// server and return at once), so the processor holds a lock on a file of ours
// for its whole life and the kernel drops it when the processor ends, however
// it ends.
//
// RIPSTATION_CONSOLE=none (consoleIsWindowless): no window; the processor runs
// as our child with our standard output and error and ends at the end of the
// batch.
//
// A run offers a descriptor that turns readable when it may have ended
// (platform/dos/consoleend.h), so that an event loop learns of the end at
// once; where the system gives none, the caller asks at an interval.
//
// The CD-ROM drive of a run goes to the processor as an argument, never
// through our environment: a terminal that starts its windows from a server
// gives the processor the server's environment, not ours.

#include "platform/dos/consoleend.h"
#include "platform/dos/consoleprotocol.h"
#include "platform/dos/linestatus.h"
#include "platform/system/result.h"

#include <QElapsedTimer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <memory>
#include <optional>

#include <sys/types.h>

namespace platform {

// What a console runs.
struct ConsoleTask
{
    enum Kind {
        BatchFile,   // text: the batch file's DOS or host path
        CommandLine, // text: one command line, as a batch line is written
    };
    Kind kind = BatchFile;
    QString text;
    QString title; // the window's title when not text: a DOS name for a host path
    // The CD-ROM drive ("e:") that the programs of the run read when their
    // command line names none: passed to the processor, which hands it on
    // in kCdDriveVariable. Empty: they read the first CD-ROM drive.
    QString cdDrive;

    static ConsoleTask batchFile(const QString &path, const QString &title = {}) { return {BatchFile, path, title, {}}; }
    static ConsoleTask commandLine(const QString &line) { return {CommandLine, line, {}, {}}; }
};

// One launched console run, asked for its end.
class ConsoleRun
{
public:
    ~ConsoleRun();
    ConsoleRun(const ConsoleRun &) = delete;
    ConsoleRun &operator=(const ConsoleRun &) = delete;

    // True once the run has ended. Cheap and never blocks: call it between
    // two passes of event processing, or when endDescriptor() turns readable.
    bool hasEnded();
    // Readable when the run may have ended: ask hasEnded() then, which also
    // takes back what made it readable. -1 where the system cannot tell
    // (no pidfd_open, before Linux 5.3): ask hasEnded() at an interval.
    int endDescriptor() const { return m_endWatch ? m_endWatch->descriptor() : -1; }
    // While the terminal has returned and the processor has not started
    // yet: the time after which hasEnded() gives the run up, which no
    // descriptor reports. Otherwise none.
    std::optional<std::chrono::milliseconds> startupTimeLeft() const;
    // Why the run ended without the processor having run (the terminal could
    // not open its window, or the processor never started); empty otherwise.
    QString error() const { return m_error; }
    // How each line of the batch file ended, by line number, as the
    // processor recorded it in a file of ours that nobody else can write.
    QMap<qsizetype, LineStatus> lineStatuses() const;

    // How long a terminal that has returned may take to start the processor
    // before the run counts as failed (30 seconds).
    void setStartupTimeout(std::chrono::milliseconds timeout) { m_startupTimeout = timeout; }

private:
    friend Result<std::unique_ptr<ConsoleRun>> runInConsole(const ConsoleTask &, const QString &);
    ConsoleRun() = default;

    bool processorHasStarted() const;
    bool processorHoldsLock();
    void reapTerminal();
    void end(const QString &error = {});

    bool m_windowless = false;  // RIPSTATION_CONSOLE=none: m_pid is the processor
    pid_t m_pid = -1;           // the terminal (or the processor), until reaped
    std::optional<int> m_exitStatus; // of m_pid once reaped
    QString m_terminalName;
    QTemporaryDir m_privateDir; // of the lock file and the line record: only we may enter it
    int m_lockFd = -1;
    int m_lineStatusFd = -1;    // the line record, open for reading
    QElapsedTimer m_sinceTerminalExit;
    std::chrono::milliseconds m_startupTimeout{30000};
    bool m_ended = false;
    QString m_error;
    std::unique_ptr<ConsoleEndWatch> m_endWatch; // null: asked at an interval
};

// Launches the task in a console window, with the host folder as the
// processor's current folder (empty: ours), and returns at once. Fails,
// with a message, when the terminal or the processor cannot be started.
Result<std::unique_ptr<ConsoleRun>> runInConsole(const ConsoleTask &task, const QString &hostWorkingDir);

// Launches the task in a console window of its own and forgets it.
Status startInConsole(const ConsoleTask &task, const QString &hostWorkingDir);

// --- The pieces, as plain functions ---

// The terminal setting: RIPSTATION_TERMINAL, else the first line of
// <platform home>/terminal that is neither blank nor a # comment; split as a
// command line ("konsole -e", "gnome-terminal --"). Empty: the built-in xterm.
QStringList terminalSetting();

// The window title for a task: the batch file or command line, without
// control characters (which could steer the terminal) or other characters
// that do not show (a direction mark could turn the title round), at most
// 200 characters.
QString consoleTitle(const ConsoleTask &task);

// The files through which the processor tells its launcher about the run;
// an empty name leaves its option out.
struct ProcessorFiles
{
    QString lockFile;       // held while it runs
    QString lineStatusFile; // how each batch line ended
};

// What the processor is asked to do for the task: the files, the host
// folder, the task's CD-ROM drive and, in a window, its title (consoleTitle).
// processorArguments (platform/dos/consoleprotocol.h) writes it out.
ProcessorCall processorCall(const ConsoleTask &task, const ProcessorFiles &files, const QString &hostFolder,
                            bool windowless);

// The terminal's command line, program first, that runs the processor
// command in a window. An empty setting gives
// xterm -T <title> -n <title> -e <processor command>; any other setting is
// followed by the processor command as it stands.
QStringList terminalCommand(const QStringList &setting, const QString &title, const QStringList &processorCommand);

} // namespace platform

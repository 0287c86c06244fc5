#pragma once

#include "platform/dos/linestatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <termios.h>

// Runs batch files and command lines: each line is split into a program and
// its arguments (nothing but blanks and double quotes counts), the program is
// looked up as DOS did and run with the arguments unchanged, sharing our
// terminal, so its progress shows and CTRL-C reaches it. A .bat found is run
// here, nested, and the lines after it run once it has ended.
class CommandProcessor
{
public:
    CommandProcessor();

    // Catches SIGINT (CTRL-C reaches the whole foreground group, us too), so
    // that the processor outlives it and can stop the batch; unless it was
    // ignored from the start, and then the programs run ignore it too.
    static void catchInterrupts();
    // Forgets a CTRL-C already seen; true when there was one.
    static bool takeInterrupt();

    // shownName: the file as the user or the line named it, shown visibly
    // (platform::visibleText), for messages. A batch file that cannot be run, or that
    // fails halfway, ends the whole run, the batch files that ran it too.
    void runBatchFile(const QString &hostPath, const QString &shownName);
    // One line of a batch file, or the line of /C. How it ended; nothing
    // when it was not run (a CTRL-C came first, or it holds no program).
    std::optional<platform::LineStatus> runLine(const QByteArray &line);

    // Records how each line of the outermost batch file ended into this open
    // file (platform/dos/linestatus.h), for the program that launched us.
    void recordLineStatuses(int fd) { m_lineStatusFd = fd; }

    bool stopped() const { return m_stopped; }
    // 130 stopped with CTRL-C; 2 a batch file could not be read, was
    // refused or stopped by a limit; 1 a program was not found or could not
    // be started; otherwise the status of the last program run (0 when none
    // ran).
    int exitStatus() const;

private:
    bool ended() const { return m_stopped || m_batchFailed; }
    void refuseBatch(const QString &message);
    platform::LineStatus runProgram(const QString &hostPath, const QList<QByteArray> &arguments,
                                    const QString &shownName);
    void recordLineStatus(qsizetype lineNumber, const platform::LineStatus &status) const;
    void echo(const QByteArray &line) const;
    void restoreTerminalModes() const;

    int m_depth = 0;
    int m_batchRuns = 0; // batch files started in this run, nested ones too
    bool m_stopped = false;
    bool m_batchFailed = false;
    bool m_programFailed = false;
    int m_lastStatus = 0;
    bool m_onTerminal = false;
    int m_lineStatusFd = -1;
    termios m_terminalModes{}; // as they were before the first program
};

// Writes a message line to standard output or error at once.
void sayLine(const QString &text);
void complainLine(const QString &text);

#pragma once

#include "platform/dos/console.h"
#include "platform/system/result.h"

#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>

// Run-and-wait: launches a batch file in a console window of its own and
// reports when that run has ended, while the program's windows go on
// handling their events. The end is asked of the console at a short
// interval by a timer, which costs next to nothing; nothing spins.
class RunAndWait : public QObject
{
    Q_OBJECT

public:
    explicit RunAndWait(QObject *parent = nullptr);
    ~RunAndWait() override;

    // Launches the batch file of the task (a DOS name, or the host path that
    // a DOS name was resolved to, which is then run whatever names appear
    // beside it) with the current folder as the console's folder and returns
    // at once; fails, with a message naming the terminal or the program,
    // when the console cannot be launched.
    platform::Status start(const platform::ConsoleTask &task);
    bool isRunning() const { return m_run != nullptr; }
    // How each line of the batch file of the last run ended, by line number
    // (from 1); a line that never ran has no entry.
    const QMap<qsizetype, platform::LineStatus> &lineStatuses() const { return m_lineStatuses; }

    // How often the console is asked whether the run has ended.
    static constexpr int kPollMilliseconds = 20;

signals:
    // The run has ended. `error` says why it could not run (the terminal
    // could not open its window); empty when it ran.
    void ended(const QString &error);

private:
    void poll();

    std::unique_ptr<platform::ConsoleRun> m_run;
    QMap<qsizetype, platform::LineStatus> m_lineStatuses;
    QTimer m_poll;
};

#pragma once

#include "platform/dos/console.h"
#include "platform/system/result.h"

#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QTimer>

#include <memory>

// Run-and-wait: launches a batch file in a console window of its own and
// reports when that run has ended, while the program's windows go on
// handling their events. The console's end descriptor wakes the event loop
// the moment the run may have ended, so nothing is asked at an interval
// and the next stage starts at once; where the system gives no such
// descriptor, the console is asked every kPollMilliseconds.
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
    // The end of the run in progress is learnt from its descriptor, not by
    // asking at an interval.
    bool isWatchingEnd() const { return m_endNotifier != nullptr; }
    // How each line of the batch file of the last run ended, by line number
    // (from 1); a line that never ran has no entry.
    const QMap<qsizetype, platform::LineStatus> &lineStatuses() const { return m_lineStatuses; }

    // How often the console is asked whether the run has ended, where its
    // end cannot be watched.
    static constexpr int kPollMilliseconds = 20;

signals:
    // The run has ended. `error` says why it could not run (the terminal
    // could not open its window); empty when it ran.
    void ended(const QString &error);

private:
    void checkEnd();

    std::unique_ptr<platform::ConsoleRun> m_run;
    // On m_run's end descriptor; goes before m_run, whose descriptor it watches.
    std::unique_ptr<QSocketNotifier> m_endNotifier;
    QMap<qsizetype, platform::LineStatus> m_lineStatuses;
    QTimer m_poll;
    QTimer m_startupDeadline; // a terminal returned, its processor not started yet
};

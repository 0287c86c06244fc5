#include "ripstation/runandwait.h"

RunAndWait::RunAndWait(QObject *parent)
    : QObject(parent)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &RunAndWait::poll);
}

RunAndWait::~RunAndWait() = default;

platform::Status RunAndWait::start(const platform::ConsoleTask &task)
{
    platform::Result<std::unique_ptr<platform::ConsoleRun>> run = platform::runInConsole(task, QString());
    if (!run)
        return platform::Status::failure(run.error());
    m_run = std::move(run.value());
    m_lineStatuses.clear();
    m_poll.start();
    return platform::success();
}

void RunAndWait::poll()
{
    if (!m_run || !m_run->hasEnded())
        return;
    m_poll.stop();
    const QString error = m_run->error();
    m_lineStatuses = m_run->lineStatuses();
    m_run.reset();
    emit ended(error);
}

#include "ripstation/runandwait.h"

RunAndWait::RunAndWait(QObject *parent)
    : QObject(parent)
{
    m_poll.setInterval(kPollMilliseconds);
    connect(&m_poll, &QTimer::timeout, this, &RunAndWait::checkEnd);
    m_startupDeadline.setSingleShot(true);
    connect(&m_startupDeadline, &QTimer::timeout, this, &RunAndWait::checkEnd);
}

RunAndWait::~RunAndWait()
{
    m_endNotifier.reset();
}

platform::Status RunAndWait::start(const platform::ConsoleTask &task)
{
    platform::Result<std::unique_ptr<platform::ConsoleRun>> run = platform::runInConsole(task, QString());
    if (!run)
        return platform::Status::failure(run.error());
    m_run = std::move(run.value());
    m_lineStatuses.clear();
    if (const int descriptor = m_run->endDescriptor(); descriptor >= 0) {
        m_endNotifier = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read, this);
        connect(m_endNotifier.get(), &QSocketNotifier::activated, this, &RunAndWait::checkEnd);
    } else {
        m_poll.start();
    }
    return platform::success();
}

void RunAndWait::checkEnd()
{
    if (!m_run)
        return;
    if (!m_run->hasEnded()) {
        if (const auto left = m_run->startupTimeLeft(); left && m_endNotifier)
            m_startupDeadline.start(*left);
        return;
    }
    m_poll.stop();
    m_startupDeadline.stop();
    if (m_endNotifier) {
        // Called from the notifier's own signal: it goes once that is over,
        // and watches nothing meanwhile.
        m_endNotifier->setEnabled(false);
        m_endNotifier.release()->deleteLater();
    }
    const QString error = m_run->error();
    m_lineStatuses = m_run->lineStatuses();
    m_run.reset();
    emit ended(error);
}

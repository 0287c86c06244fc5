#pragma once

#include <QObject>
#include <QTest>
#include <QTimer>

// Waits until every call queued so far (QTimer::singleShot with no delay,
// queued connections and invocations) has run, with all it started: a
// modal window it opened has closed again. One more call is queued behind
// them and waited for from the test's own level, so that a check made
// after it sees what those calls did rather than what had not yet
// happened. False when the calls did not end within the time.
inline bool runQueuedCalls(int timeoutMs = 10000)
{
    bool ran = false;
    QObject context;
    QTimer::singleShot(0, &context, [&ran] { ran = true; });
    return QTest::qWaitFor([&ran] { return ran; }, timeoutMs);
}

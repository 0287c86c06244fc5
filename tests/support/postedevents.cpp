#include "tests/support/postedevents.h"

#include <QObject>
#include <QTest>

bool waitForPostedEvents(int timeoutMs)
{
    bool delivered = false;
    QObject marker;
    QMetaObject::invokeMethod(&marker, [&delivered] { delivered = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&delivered] { return delivered; }, timeoutMs);
}

#pragma once
#include <QCoreApplication>
#include <QMetaObject>
#include <QTest>
#include <memory>

// Returns once every event posted before the call has been handled (queued calls and zero-time
// timers included): a test checks that something did not happen only after whatever would have
// made it happen has been processed. False when that takes more than half a minute.
inline bool postedEventsProcessed()
{
    const auto done = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [done] { *done = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([done] { return *done; }, 30000);
}

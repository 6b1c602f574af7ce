#pragma once

#include <QCoreApplication>
#include <QTest>

#include <memory>

// Returns once every event posted to the main thread before the call has been
// delivered. Qt delivers posted events in order, so one posted last marks the
// point: a check that something did not happen can follow it, with no guess
// at how long "later" might be.
inline bool deliverPosted(int timeoutMs = 10000)
{
    auto reached = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(QCoreApplication::instance(), [reached] { *reached = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([reached] { return *reached; }, timeoutMs);
}

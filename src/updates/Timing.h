#pragma once

#include <QDateTime>

#include <QCoroTask>

#include <chrono>
#include <functional>

// Time and waiting, injectable so tests of the 4 s / 600 s rules and the
// retry waits don't wait in real time.
struct Timing {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTimeUtc(); };
    std::function<QCoro::Task<void>(std::chrono::milliseconds)> sleep; // empty: QCoro::sleepFor
    std::chrono::seconds requestTimeout{120};    // no progress for this long ends an attempt
    std::chrono::seconds checkTimeout{20};
    std::chrono::seconds retryStep{3};           // waits of 3, 6, 9 s between attempts
    std::chrono::seconds resourceTimeout{21600}; // bounds one attempt of a download

    // The sleep to use: the injected one, else a real timer.
    QCoro::Task<void> pause(std::chrono::milliseconds duration) const;
};

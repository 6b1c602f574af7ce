#pragma once

#include <QFile>
#include <QString>
#include <QTest>

#include <atomic>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// A FIFO put where a reader expects a file. Opening one for reading waits for
// a writer for ever, so the work that might do so runs on a thread of its own:
// finishes() answers whether it ended in time. When it didn't, the FIFO is
// given writers until the stuck reader lets go, so that a failing test fails
// instead of hanging.
namespace Fifo {

inline bool make(const QString& path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

inline bool finishes(const QString& path, const std::function<void()>& work, int timeoutMs = 10000)
{
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool inTime = QTest::qWaitFor([&] { return done.load(); }, timeoutMs);
    while (!done) {
        // Succeeds only while a reader has it open; closing at once is its end of file.
        const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0)
            ::close(writer);
        [[maybe_unused]] const bool ended = QTest::qWaitFor([&] { return done.load(); }, 100);
    }
    worker.join();
    return inTime;
}

} // namespace Fifo

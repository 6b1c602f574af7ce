/*
 * Sends the quit requests once, then polls every 500 ms until no copy runs, the time is up or the
 * updater is gone.
 */
#include "updates/Closer.h"

#include "platform/RunningApps.h"

#include <chrono>

using namespace std::chrono_literals;

QCoro::Task<Outcome<bool>> Closer::close(QSet<QString> bundleIDs, QString name, JobBoard board)
{
    const QList<RunningApps::App> running = m_running.running(bundleIDs);
    if (running.isEmpty())
        co_return false;
    board.show(Job::closing(name));
    for (const RunningApps::App& app : running)
        m_running.requestQuit(app);

    const QDateTime start = m_timing.now();
    while (!m_running.running(bundleIDs).isEmpty()) {
        const auto waited = std::chrono::milliseconds(start.msecsTo(m_timing.now()));
        if (waited > 4s)
            board.status(Job::waiting(name).status);
        if (waited > 600s)
            co_return Fail::stayedOpen(name);
        co_await m_timing.pause(500ms);
        // Checked straight after the pause, before the next round uses m_running and the board
        // again.
        if (!board.updaterAlive())
            co_return Abandoned{};
    }
    co_return true;
}

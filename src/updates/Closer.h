#pragma once

#include "updates/JobBoard.h"
#include "updates/Outcome.h"
#include "updates/Timing.h"

#include <QSet>
#include <QString>

#include <QCoroTask>

class RunningApps;

// Asks the running copies of an app to quit, politely and once, and waits
// until none runs: the waiting text after 4 s, giving up after 600 s.
class Closer {
public:
    Closer(const RunningApps& running, Timing timing) : m_running(running), m_timing(std::move(timing)) {}

    // Whether any copy was running.
    QCoro::Task<Outcome<bool>> close(QSet<QString> bundleIDs, QString name, JobBoard board);

private:
    const RunningApps& m_running;
    Timing m_timing;
};

#include "StallMeter.h"

#include <algorithm>
#include <cmath>

StallMeter::StallMeter(int intervalMs, std::function<QString()> phase)
    : m_interval(intervalMs), m_phase(std::move(phase))
{
    // A coarse timer may fire up to 5% late by design; the precise one keeps
    // the measurement about the event loop only.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(intervalMs);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] { tick(); });
}

void StallMeter::start()
{
    m_lateness.clear();
    m_max = 0;
    m_maxPhase.clear();
    m_clock.start();
    m_last = m_clock.nsecsElapsed();
    m_timer.start();
}

void StallMeter::stop()
{
    // A block that ends with the measured work gets no tick after it: count
    // the time since the last tick as one more.
    tick();
    m_timer.stop();
}

void StallMeter::tick()
{
    const qint64 now = m_clock.nsecsElapsed();
    const double late = std::max(0.0, double(now - m_last) / 1e6 - m_interval);
    m_last = now;
    m_lateness.push_back(late);
    if (late > m_max) {
        m_max = late;
        m_maxPhase = m_phase ? m_phase() : QString();
    }
}

double StallMeter::percentileMs(double p) const
{
    if (m_lateness.empty())
        return 0;
    std::vector<double> sorted = m_lateness;
    const auto rank = std::size_t(std::ceil(p / 100.0 * double(sorted.size()))) - 1;
    const auto at = sorted.begin() + std::ptrdiff_t(std::min(rank, sorted.size() - 1));
    std::nth_element(sorted.begin(), at, sorted.end());
    return *at;
}

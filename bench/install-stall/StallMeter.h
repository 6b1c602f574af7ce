#pragma once

#include <QElapsedTimer>
#include <QString>
#include <QTimer>

#include <functional>
#include <vector>

// Measures how late the main thread's event loop serves a timer that should
// fire every `interval`: each tick's lateness is a stall the window would show.
class StallMeter {
public:
    // `phase` names what the program is doing, to tell where the worst stall fell.
    StallMeter(int intervalMs, std::function<QString()> phase);

    void start();
    void stop();

    double maxMs() const { return m_max; }
    QString maxPhase() const { return m_maxPhase; }
    double percentileMs(double p) const;
    std::size_t ticks() const { return m_lateness.size(); }

private:
    void tick();

    int m_interval;
    std::function<QString()> m_phase;
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    std::vector<double> m_lateness;
    double m_max = 0;
    QString m_maxPhase;
};

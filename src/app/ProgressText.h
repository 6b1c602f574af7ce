#pragma once

#include <QString>

#include <optional>

// The text of the one line that shows a run's progress on a terminal: the
// step, and while bytes arrive their share, count, rate and the time left.
// Times are handed in (milliseconds of any steady clock), so the text is the
// same for the same samples.
class ProgressText {
public:
    // A new step: what came before says nothing about its rate.
    void step(const QString& text, qint64 nowMs);
    // Bytes of the step done so far, of the total.
    void transferred(qint64 done, qint64 total, qint64 nowMs);

    QString text() const;

    // 512 B, 1.5 KB, 12 MB, 1.2 GB (powers of 1000, as file managers show them).
    static QString size(qint64 bytes);
    // 0:07, 12:30, 1:02:03.
    static QString duration(qint64 seconds);

private:
    std::optional<double> rate() const; // bytes per second

    QString m_step;
    qint64 m_done = 0;
    qint64 m_total = 0;
    bool m_transferring = false;
    // The first sample of the step: a resumed download starts with bytes
    // it didn't fetch now, which must not count towards the rate.
    qint64 m_firstDone = 0;
    qint64 m_firstMs = 0;
    qint64 m_lastMs = 0;
};

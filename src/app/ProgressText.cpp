/*
 * Keeps the latest samples of one step and makes the progress line from them on demand. step()
 * must come before the step's first transferred(), as it clears the mark that makes that sample
 * the base for the rate. text() then adds share, sizes, rate and time left as far as the samples
 * allow.
 */
#include "app/ProgressText.h"

#include <QStringList>

#include <cmath>

namespace {

// Below this a rate is mostly noise: the first reports of a transfer come in
// bursts as the connection's buffers fill.
constexpr qint64 rateAfterMs = 500;

} // namespace

void ProgressText::step(const QString& text, qint64 nowMs)
{
    m_step = text;
    m_transferring = false;
    m_done = m_total = 0;
    m_firstMs = m_lastMs = nowMs;
}

void ProgressText::transferred(qint64 done, qint64 total, qint64 nowMs)
{
    if (!m_transferring) {
        m_transferring = true;
        m_firstDone = done;
        m_firstMs = nowMs;
    }
    m_done = done;
    m_total = total;
    m_lastMs = nowMs;
}

std::optional<double> ProgressText::rate() const
{
    const qint64 elapsed = m_lastMs - m_firstMs;
    // Starting at 4 MB and reaching 6 MB after 2000 ms gives 2,000,000 * 1000 / 2000, or 1 MB/s.
    // The last test also keeps the rate above zero, which text() divides by.
    if (!m_transferring || elapsed < rateAfterMs || m_done <= m_firstDone)
        return std::nullopt;
    return double(m_done - m_firstDone) * 1000.0 / double(elapsed);
}

QString ProgressText::text() const
{
    // Without a known total there is no share to work out, and the division below would be by
    // zero.
    if (!m_transferring || m_total <= 0)
        return m_step;
    // Held between 0 and the total, so the share stays within 0 to 100 %.
    const qint64 done = qBound<qint64>(0, m_done, m_total);
    QStringList parts{m_step, QString::number(done * 100 / m_total) + QLatin1Char('%'),
                      size(done) + QStringLiteral(" of ") + size(m_total)};
    if (const auto perSecond = rate()) {
        parts.append(size(qint64(*perSecond)) + QStringLiteral("/s"));
        if (done < m_total)
            parts.append(duration(qint64(std::ceil(double(m_total - done) / *perSecond))) + QStringLiteral(" left"));
    }
    return parts.join(QStringLiteral("  "));
}

QString ProgressText::size(qint64 bytes)
{
    if (bytes < 1000)
        return QString::number(bytes) + QStringLiteral(" B");
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double value = double(bytes);
    int unit = -1;
    // 1500 bytes take one pass and give 1.5 KB. The unit stops at TB, the last entry of the table.
    do {
        value /= 1000.0;
        ++unit;
    } while (value >= 999.95 && unit < 3);
    // One decimal below ten, where it still says something.
    const QString number = value < 9.95 ? QString::number(value, 'f', 1) : QString::number(std::round(value), 'f', 0);
    return number + QLatin1Char(' ') + QLatin1String(units[unit]);
}

QString ProgressText::duration(qint64 seconds)
{
    seconds = qMax<qint64>(0, seconds);
    const qint64 hours = seconds / 3600;
    const qint64 minutes = seconds / 60 % 60;
    // Used alone below an hour: 7 gives 0:07. 3723 seconds are 1 hour, 2 minutes and 3 seconds,
    // written 1:02:03 with padded minutes.
    const QString rest = QStringLiteral("%1:%2").arg(minutes).arg(seconds % 60, 2, 10, QLatin1Char('0'));
    if (hours == 0)
        return rest;
    return QStringLiteral("%1:%2:%3").arg(hours).arg(minutes, 2, 10, QLatin1Char('0')).arg(seconds % 60, 2, 10,
                                                                                             QLatin1Char('0'));
}

/*
 * Turns a reply's byte counts into fractions of the whole file and reports those far enough past
 * the last.
 */
#include "updates/ProgressSteps.h"

#include <QNetworkReply>

ProgressSteps::ProgressSteps(std::function<void(double)> report, QObject* parent)
    : QObject(parent), m_report(std::move(report))
{
}

void ProgressSteps::watch(QNetworkReply* reply, qint64 held)
{
    disconnect(m_seen);
    // With 300 bytes held, 100 of 700 received gives 0.4; an unknown total offers nothing.
    m_seen = connect(reply, &QNetworkReply::downloadProgress, this, [this, held](qint64 received, qint64 total) {
        if (total > 0)
            offer(double(held + received) / double(held + total));
    });
}

void ProgressSteps::offer(double fraction)
{
    if (fraction - m_last < 0.005 && fraction < 1.0)
        return;
    m_last = fraction;
    if (m_report)
        m_report(fraction);
}

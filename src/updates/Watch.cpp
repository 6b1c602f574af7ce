/*
 * Turns byte counts into one fraction across attempts and thins the reports.
 */
#include "updates/Watch.h"

#include <QNetworkReply>

Watch::Watch(QString host, std::function<void(double)> report, QObject* parent)
    : StayOnSite(std::move(host), parent), m_report(std::move(report))
{
}

void Watch::watch(QNetworkReply* reply, qint64 held)
{
    disconnect(m_seen);
    m_seen = connect(reply, &QNetworkReply::downloadProgress, this, [this, held](qint64 received, qint64 total) {
        // With 600 bytes held and 100 of 400 received, this offers 700 / 1000 = 0.7; an unknown
        // total offers nothing.
        if (total > 0)
            offer(double(held + received) / double(held + total));
    });
}

void Watch::offer(double fraction)
{
    if (fraction - m_last < 0.005 && fraction < 1.0)
        return;
    m_last = fraction;
    if (m_report)
        m_report(fraction);
}

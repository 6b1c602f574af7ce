#pragma once

#include "web/StayOnSite.h"

#include <QMetaObject>

#include <functional>

// Watches a download's replies (one per attempt): the site's redirect policy,
// and progress thinned to steps of at least 0.005 plus the completion, so the
// window gets a bounded number of updates however small the network reads are.
class Watch : public StayOnSite {
    Q_OBJECT

public:
    Watch(QString host, std::function<void(double)> report, QObject* parent = nullptr);

    // Follows the progress of an attempt's reply, whose body continues after
    // `held` bytes already in the file; drops the previous observation. The
    // redirect policy is guard()'s, installed when the request is sent.
    void watch(QNetworkReply* reply, qint64 held);

    // Offers a fraction; reports it when it moved far enough.
    void offer(double fraction);

private:
    std::function<void(double)> m_report;
    QMetaObject::Connection m_seen;
    // Carries over between attempts: after a restart from zero nothing is
    // reported until the new fraction passes the old one.
    double m_last = -1.0;
};

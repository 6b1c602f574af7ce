#pragma once

#include <QMetaObject>
#include <QObject>

#include <functional>

class QNetworkReply;

// A download's progress thinned to steps of at least 0.005 plus the
// completion, so the window gets a bounded number of updates however small
// the network reads are. Follows one reply per attempt.
class ProgressSteps : public QObject {
    Q_OBJECT

public:
    explicit ProgressSteps(std::function<void(double)> report, QObject* parent = nullptr);

    // Follows the progress of an attempt's reply, whose body continues after
    // `held` bytes already in the file; drops the previous observation.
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

#pragma once

#include "platform/Result.h"
#include "updates/Fail.h"
#include "web/WebClient.h"

#include <QByteArray>
#include <QPointer>
#include <QUrl>

#include <QCoroTask>

#include <chrono>

class QNetworkReply;

// One fetch of the update list or its signature: started at construction, so
// the two files travel at the same time; the body of a 200, or the sentence
// for any other answer or none, with the transport's or the site's words.
class Fetch {
public:
    using Answer = Result<QByteArray, Fail>;

    // Bodies larger than this are no update list.
    static constexpr qint64 cap = 4 * 1024 * 1024;

    Fetch(const WebClient& web, const QUrl& url, const QString& host, std::chrono::seconds timeout);
    ~Fetch();
    Fetch(const Fetch&) = delete;
    Fetch& operator=(const Fetch&) = delete;

    // Waits for the answer; call once.
    QCoro::Task<Answer> answer();
    // Ends the transfer early; answer() then reports a transport failure.
    void cancel();

private:
    WebClient m_web; // held: the reply's manager lives while it runs
    QString m_host;
    QPointer<QNetworkReply> m_reply;
    bool m_tooLarge = false;
};

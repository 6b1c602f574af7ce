/*
 * Starts a GET on construction and sorts its end into a body or a Fail when answer() is awaited.
 * The progress handler and answer() share m_tooLarge, which tells an abort over the cap from other
 * failures.
 */
#include "updates/Fetch.h"

#include <QNetworkReply>

#include <QCoroNetworkReply>

Fetch::Fetch(const WebClient& web, const QUrl& url, const QString& host, std::chrono::seconds timeout)
    : m_web(web), m_host(host)
{
    QNetworkRequest request = m_web.request(url);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setRawHeader("Cache-Control", "no-cache");
    // Limits the time without any bytes moving, not the whole transfer.
    request.setTransferTimeout(int(std::chrono::milliseconds(timeout).count()));
    m_reply = m_web.get(request);
    QObject::connect(m_reply, &QNetworkReply::downloadProgress, m_reply, [this](qint64 received, qint64 total) {
        if (received > cap || total > cap) {
            // Set before abort(), which can emit finished at once and so resume answer(). An
            // unknown total is -1, leaving the received count to catch the excess.
            m_tooLarge = true;
            m_reply->abort();
        }
    });
}

Fetch::~Fetch()
{
    if (m_reply) {
        // Disconnected first, so that the signals abort() emits don't run the handler on a
        // half-destroyed object.
        m_reply->disconnect();
        m_reply->abort();
        m_reply->deleteLater();
    }
}

void Fetch::cancel()
{
    if (m_reply)
        m_reply->abort();
}

QCoro::Task<Fetch::Answer> Fetch::answer()
{
    if (!m_reply)
        co_return Fail::unreachable(m_host).because(QStringLiteral("no request was made"));
    if (!m_reply->isFinished())
        co_await m_reply.get();
    if (!m_reply)
        co_return Fail::unreachable(m_host).because(QStringLiteral("the request was ended"));
    if (m_tooLarge)
        co_return Fail::notHandedOver(m_host).because(QStringLiteral("more than %1 bytes").arg(cap));
    // Read before error(), because Qt reports a 404 as an error too, and it would pass for an
    // unreachable host.
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // A 200 whose body broke off is a transport failure, as is no answer at all.
    if (status.isValid() && status.toInt() != 200)
        co_return Fail::notHandedOver(m_host).because(QStringLiteral("HTTP %1").arg(status.toInt()));
    if (m_reply->error() != QNetworkReply::NoError)
        co_return Fail::unreachable(m_host).because(m_reply->errorString());
    if (!status.isValid())
        co_return Fail::notHandedOver(m_host);
    co_return Answer(m_reply->readAll());
}

/*
 * Makes and sends the updater's requests through one shared network manager. A caller awaits
 * ready(), builds a request with request() and hands it to get(), which adds nothing: a request
 * built elsewhere would go out without this client's TLS configuration.
 */
#include "updates/WebClient.h"

#include "web/SiteTrust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroFuture>

WebClient::WebClient(const QByteArray& extraCA)
    // deleteLater: the last holder may be a coroutine resumed from one of the
    // manager's own replies.
    : m_manager(new QNetworkAccessManager, [](QNetworkAccessManager* manager) { manager->deleteLater(); }),
      m_extraCA(extraCA)
{
    m_manager->setCache(nullptr);
}

QCoro::Task<void> WebClient::ready() const
{
    auto trusting = SiteTrust::whenReady(m_extraCA);
    co_await trusting;
}

QNetworkRequest WebClient::request(const QUrl& url) const
{
    // A copy of the client made before the first request builds its own.
    if (!m_tls)
        m_tls = SiteTrust::configuration(m_extraCA);
    QNetworkRequest request(url);
    request.setSslConfiguration(*m_tls);
    return request;
}

QNetworkReply* WebClient::get(const QNetworkRequest& request) const
{
    return m_manager->get(request);
}

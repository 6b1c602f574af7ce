/*
 * Sends requests with the site's trust and redirect policy attached. Await ready(), build with
 * request(), send with get() or post(). Both go through guarded(), because a prepared request
 * whose reply has no guard would leave its redirects unanswered.
 */
#include "web/WebClient.h"

#include "web/SiteTrust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <QCoroFuture>

WebClient::WebClient(const Site& site)
    // deleteLater: the last holder may be a coroutine resumed from one of the
    // manager's own replies.
    : m_manager(new QNetworkAccessManager, [](QNetworkAccessManager* manager) { manager->deleteLater(); }),
      m_extraCA(site.extraCA), m_policy(site.host)
{
    m_manager->setCache(nullptr);
}

QCoro::Task<void> WebClient::ready() const
{
    auto trusting = SiteTrust::whenReady(m_extraCA, host());
    co_await trusting;
}

QNetworkRequest WebClient::request(const QUrl& url) const
{
    // Waits for the system's roots here when ready() was not awaited and an extra CA serves a host
    // off loopback.
    if (!m_tls)
        m_tls = SiteTrust::configuration(m_extraCA, host());
    QNetworkRequest request(url);
    request.setSslConfiguration(*m_tls);
    StayOnSite::prepare(request);
    return request;
}

QNetworkReply* WebClient::get(const QNetworkRequest& request) const
{
    return guarded(m_manager->get(request));
}

QNetworkReply* WebClient::post(const QNetworkRequest& request, const QByteArray& body) const
{
    return guarded(m_manager->post(request, body));
}

QNetworkReply* WebClient::guarded(QNetworkReply* reply) const
{
    // Connected before control returns to the event loop, so no redirect is missed.
    m_policy.guard(reply);
    return reply;
}

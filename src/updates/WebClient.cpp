#include "updates/WebClient.h"

#include "web/SiteTrust.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

WebClient::WebClient(const QList<QSslCertificate>& extraCA)
    // deleteLater: the last holder may be a coroutine resumed from one of the
    // manager's own replies.
    : m_manager(new QNetworkAccessManager, [](QNetworkAccessManager* manager) { manager->deleteLater(); }),
      m_tls(SiteTrust::configuration(extraCA))
{
    m_manager->setCache(nullptr);
}

QNetworkRequest WebClient::request(const QUrl& url) const
{
    QNetworkRequest request(url);
    request.setSslConfiguration(m_tls);
    return request;
}

QNetworkReply* WebClient::get(const QNetworkRequest& request) const
{
    return m_manager->get(request);
}

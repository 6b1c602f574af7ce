#include "alerts/SitePost.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <QCoroNetworkReply>

#include <memory>

namespace {

// One configuration for the request and every redirect it makes, so a
// connection reused for the same host never carries another trust.
QSslConfiguration tls(const AlertsSite& site)
{
    // Reading the system's roots takes a noticeable time; they are read once.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setCaCertificates(systemRoots + site.extraCA);
    return c;
}

// No HTTP answer arrived (connection, TLS, time-out before the headers). The
// error code alone does not tell: Qt 6.4 marks a POST that followed a 307 as
// an unknown network error although its whole answer arrived. A body cut
// short is not a JSON object, so it still reads as no answer.
bool noAnswer(const QNetworkReply* reply)
{
    return !reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid();
}

struct Later {
    void operator()(QObject* object) const { object->deleteLater(); }
};

} // namespace

bool SitePost::staysOnSite(const QUrl& target, const QString& host)
{
    return target.isValid() && target.scheme() == u"https" && !host.isEmpty() && target.host() == host;
}

QCoro::Task<std::optional<QJsonObject>> SitePost::post(AlertsSite site, QUrl url, QJsonObject body)
{
    // Deleted later, never inside one of its own signals: a refused redirect
    // finishes the reply from within abort().
    const std::unique_ptr<QNetworkAccessManager, Later> manager(new QNetworkAccessManager);
    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(timeout).count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setSslConfiguration(tls(site));

    QNetworkReply* reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const std::unique_ptr<QNetworkReply, Later> owned(reply);
    QObject::connect(reply, &QNetworkReply::redirected, reply, [reply, host = site.host](const QUrl& target) {
        if (staysOnSite(reply->url().resolved(target), host))
            Q_EMIT reply->redirectAllowed();
        else
            QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    });
    if (!reply->isFinished())
        co_await reply;

    if (noAnswer(reply))
        co_return std::nullopt;
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    if (!answer.isObject())
        co_return std::nullopt;
    co_return answer.object();
}

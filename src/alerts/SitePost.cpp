#include "alerts/SitePost.h"

#include "web/StayOnSite.h"
#include "web/WebClient.h"

#include <QJsonDocument>
#include <QNetworkReply>
#include <QNetworkRequest>

#include <QCoroNetworkReply>

#include <memory>

namespace {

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

QCoro::Task<Result<QJsonObject>> SitePost::post(Site site, QUrl url, QJsonObject body)
{
    const WebClient web(site);
    QNetworkRequest request = web.request(url);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(timeout).count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));

    // Deleted later, never inside one of its own signals: a refused redirect
    // finishes the reply from within abort().
    const std::unique_ptr<QNetworkReply, Later> reply(web.post(request, QJsonDocument(body).toJson(QJsonDocument::Compact)));
    if (!reply->isFinished())
        co_await reply.get();

    if (noAnswer(reply.get()))
        co_return PlatformError{reply->errorString()};
    if (StayOnSite::refusedStatus(reply.get()))
        co_return PlatformError{QStringLiteral("a redirect off the site was refused")};
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    if (!answer.isObject()) {
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        co_return PlatformError{QStringLiteral("HTTP %1 without a JSON object").arg(status)};
    }
    co_return answer.object();
}

#include "alerts/SitePost.h"

#include "web/SiteTrust.h"
#include "web/StayOnSite.h"

#include <QJsonDocument>
#include <QNetworkAccessManager>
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

QCoro::Task<std::optional<QJsonObject>> SitePost::post(AlertsSite site, QUrl url, QJsonObject body)
{
    // Deleted later, never inside one of its own signals: a refused redirect
    // finishes the reply from within abort().
    const StayOnSite policy(site.host); // declared first: released after the reply
    const std::unique_ptr<QNetworkAccessManager, Later> manager(new QNetworkAccessManager);
    QNetworkRequest request(url);
    StayOnSite::prepare(request);
    request.setTransferTimeout(static_cast<int>(std::chrono::milliseconds(timeout).count()));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setSslConfiguration(SiteTrust::configuration(site.extraCA));

    QNetworkReply* reply = manager->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    const std::unique_ptr<QNetworkReply, Later> owned(reply);
    policy.guard(reply);
    if (!reply->isFinished())
        co_await reply;

    if (noAnswer(reply) || StayOnSite::refusedStatus(reply))
        co_return std::nullopt;
    const QJsonDocument answer = QJsonDocument::fromJson(reply->readAll());
    if (!answer.isObject())
        co_return std::nullopt;
    co_return answer.object();
}

/*
 * Decides a reply's redirects by scheme and host. prepare() makes Qt wait for a verdict, guard()
 * gives it, and refusedStatus() later reads the status that guard() left on the reply.
 */
#include "web/StayOnSite.h"

#include <QNetworkReply>
#include <QNetworkRequest>

namespace {
constexpr char refusedProperty[] = "stayOnSiteRefused";
}

StayOnSite::StayOnSite(QString host) : m_host(std::move(host)) {}

void StayOnSite::prepare(QNetworkRequest& request)
{
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
}

bool StayOnSite::allows(const QUrl& target) const
{
    // The port is not compared. An empty host would match an address without one, so it allows
    // nothing.
    return target.isValid() && target.scheme() == QLatin1String("https") && !m_host.isEmpty()
        && target.host() == m_host;
}

void StayOnSite::guard(QNetworkReply* reply) const
{
    QObject::connect(reply, &QNetworkReply::redirected, reply, [policy = *this, reply](const QUrl& target) {
        // A relative target has no scheme and would be refused, so it is resolved first.
        if (policy.allows(reply->url().resolved(target))) {
            Q_EMIT reply->redirectAllowed();
            return;
        }
        // Aborting reports a cancellation; the redirect's status is what the
        // user must read, so keep it beside the reply.
        reply->setProperty(refusedProperty, reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt());
        // Comes after the property is set: abort() emits finished() at once, and a handler may ask
        // for refusedStatus().
        reply->abort();
    });
}

std::optional<int> StayOnSite::refusedStatus(const QNetworkReply* reply)
{
    const QVariant status = reply->property(refusedProperty);
    if (!status.isValid())
        return std::nullopt;
    return status.toInt();
}

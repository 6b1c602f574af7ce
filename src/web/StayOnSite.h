#pragma once

#include <QString>
#include <QUrl>

#include <optional>

class QNetworkReply;
class QNetworkRequest;

// The redirect policy that keeps requests on the maker's site: a redirect is
// followed only to an https address on the site's host. A refused redirect
// ends the reply with the redirect's own status (302…), not as a cancellation.
class StayOnSite {
public:
    explicit StayOnSite(QString host);

    // Lets this policy decide the request's redirects. Call before sending it.
    static void prepare(QNetworkRequest& request);
    // Answers every redirect of the reply (sent with a prepared request). The
    // reply keeps its own copy of the policy.
    void guard(QNetworkReply* reply) const;
    bool allows(const QUrl& target) const;
    const QString& host() const { return m_host; }

    // The status of the redirect that was refused for the reply, if one was.
    static std::optional<int> refusedStatus(const QNetworkReply* reply);

private:
    QString m_host;
};

#pragma once

#include "web/Site.h"
#include "web/StayOnSite.h"

#include <QByteArray>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>
#include <optional>

#include <QCoroTask>

class QNetworkAccessManager;
class QNetworkReply;

// The one way to the maker's site: every request (the update list, its
// signature, downloads, alert posts) goes through a client with the site's
// TLS trust and under the stay-on-site redirect policy. One TLS configuration
// serves every request, because Qt reuses a connection per host whatever a
// later request carries. Copies share the client, and a request still running
// keeps it alive, so a coroutine waiting on a reply always resumes.
class WebClient {
public:
    explicit WebClient(const Site& site);

    const QString& host() const { return m_policy.host(); }

    // Finishes when a request can be made without waiting for the trust.
    QCoro::Task<void> ready() const;

    // A request for the address that carries this client's trust and policy.
    QNetworkRequest request(const QUrl& url) const;
    // Sends a request made by request(); its redirects stay on the site.
    QNetworkReply* get(const QNetworkRequest& request) const;
    QNetworkReply* post(const QNetworkRequest& request, const QByteArray& body) const;

private:
    QNetworkReply* guarded(QNetworkReply* reply) const;

    std::shared_ptr<QNetworkAccessManager> m_manager;
    QByteArray m_extraCA; // PEM
    StayOnSite m_policy;
    mutable std::optional<QSslConfiguration> m_tls; // at the first request
};

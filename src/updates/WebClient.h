#pragma once

#include <QByteArray>
#include <QNetworkRequest>
#include <QSslConfiguration>

#include <memory>
#include <optional>

#include <QCoroTask>

class QNetworkAccessManager;
class QNetworkReply;

// The updater's one web client, with one TLS configuration for every request:
// Qt reuses a connection per host, so a request's own configuration would not
// apply to a reused connection. Copies share the client, and a request still
// running keeps it alive, so a coroutine waiting on a reply always resumes.
class WebClient {
public:
    explicit WebClient(const QByteArray& extraCA);

    // Finishes when a request can be made without waiting for the trust.
    QCoro::Task<void> ready() const;

    // A request for the address that carries this client's TLS configuration.
    QNetworkRequest request(const QUrl& url) const;
    QNetworkReply* get(const QNetworkRequest& request) const;

private:
    std::shared_ptr<QNetworkAccessManager> m_manager;
    QByteArray m_extraCA; // PEM
    mutable std::optional<QSslConfiguration> m_tls; // at the first request
};

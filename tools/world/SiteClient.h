#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

// A synchronous HTTPS client for tests of the site: it trusts the system's
// roots plus the TEST-ONLY CA, and reports what came back in one value.
class SiteClient {
public:
    struct Answer {
        int status = 0; // 0 when no HTTP answer arrived
        QNetworkReply::NetworkError error = QNetworkReply::NoError;
        QByteArray body; // whatever arrived, also when the transfer broke
        QList<QPair<QByteArray, QByteArray>> headers;
        bool headersSeen = false;
        qint64 elapsedMs = 0;

        QByteArray header(const QByteArray& name) const;
        bool hasHeader(const QByteArray& name) const;
    };

    struct Request {
        QList<QPair<QByteArray, QByteArray>> headers;
        bool followRedirects = false;
        int transferTimeoutMs = 0; // 0: Qt's default
        bool head = false;
    };

    SiteClient();

    Answer get(const QUrl& url, const Request& request);
    Answer get(const QUrl& url) { return get(url, Request{}); }
    Answer post(const QUrl& url, const QByteArray& body, const QByteArray& contentType = "application/json");

    // Starts a GET and leaves it running (for tests that end the site under it).
    QNetworkReply* start(const QUrl& url);

    // The request target exactly as given, over a fresh TLS connection, so that
    // paths Qt would normalise ("/../x") reach the site unchanged.
    static Answer raw(const QString& host, int port, const QByteArray& target);

    static QSslConfiguration tls();

private:
    Answer wait(QNetworkReply* reply);

    QNetworkAccessManager manager_;
};

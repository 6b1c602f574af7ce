#pragma once

#include <QString>
#include <QUrl>

#include <optional>

// The data source name: https://<public key>@<host>[:port]/<project>. The key
// is 32 lowercase hexadecimal digits, the project a decimal number.
struct Dsn {
    QString publicKey;
    QString host;
    int port = 443;
    QString project;

    // Nothing for anything else (http, a path with more parts, a bad key).
    static std::optional<Dsn> parse(const QString& text);

    // Where envelopes go: /api/<project>/envelope/.
    QString envelopePath() const;
    // The X-Sentry-Auth header's value.
    QByteArray authHeader(const QString& client) const;

    bool operator==(const Dsn&) const = default;
};

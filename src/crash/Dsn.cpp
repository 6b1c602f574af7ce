#include "crash/Dsn.h"

#include <QRegularExpression>

std::optional<Dsn> Dsn::parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    static const QRegularExpression key(QStringLiteral("^[0-9a-f]{32}$"));
    static const QRegularExpression project(QStringLiteral("^/([0-9]+)$"));
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()
        || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const auto keyMatch = key.match(url.userName());
    const auto projectMatch = project.match(url.path());
    if (!keyMatch.hasMatch() || !projectMatch.hasMatch())
        return std::nullopt;
    return Dsn{url.userName(), url.host(), url.port(443), projectMatch.captured(1)};
}

QString Dsn::envelopePath() const
{
    return QStringLiteral("/api/") + project + QStringLiteral("/envelope/");
}

QByteArray Dsn::authHeader(const QString& client) const
{
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2").arg(client, publicKey).toUtf8();
}

/*
 * Accepts a DSN only when every part of the URL passes its check, then builds the envelope path
 * and authentication header from those parts, which are inserted without further checking or
 * escaping.
 */
#include "crash/Dsn.h"

#include <algorithm>

namespace {

// Plain loops, not regular expressions: this runs at every start, before the
// window, and compiling a pattern costs more than the whole parse.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isLowerHex(QChar c)
{
    return isDigit(c) || (c >= u'a' && c <= u'f');
}

bool isKey(QStringView text)
{
    return text.size() == 32 && std::all_of(text.begin(), text.end(), isLowerHex);
}

bool isNumber(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

} // namespace

std::optional<Dsn> Dsn::parse(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QStringLiteral("https") || url.host().isEmpty()
        || !url.password().isEmpty() || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    const QString key = url.userName();
    const QString path = url.path();
    // A view into `path`, which must outlive it. "/42" gives "42", while "/a/42" gives "a/42" and
    // fails isNumber().
    const QStringView project = QStringView(path).mid(1); // "/<project number>"
    if (!isKey(key) || !path.startsWith(u'/') || !isNumber(project))
        return std::nullopt;
    // port(443) returns 443 when the URL names no port.
    return Dsn{key, url.host(), url.port(443), project.toString()};
}

QString Dsn::envelopePath() const
{
    return QStringLiteral("/api/") + project + QStringLiteral("/envelope/");
}

QByteArray Dsn::authHeader(const QString& client) const
{
    return QStringLiteral("Sentry sentry_version=7, sentry_client=%1, sentry_key=%2").arg(client, publicKey).toUtf8();
}

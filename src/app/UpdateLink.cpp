/*
 * Turns the text of a link into the app to update and the question about it. target() lets QUrl
 * judge the link and split its query, but takes the host from host(), which cuts it out of the raw
 * text by hand.
 */
#include "app/UpdateLink.h"

#include <QUrl>
#include <QUrlQuery>

namespace UpdateLink {

std::optional<QString> host(const QString& link)
{
    // Read from the text itself: QUrl lower-cases host names, and "Update" is
    // not the host this program answers to.
    const qsizetype colon = link.indexOf(QLatin1Char(':'));
    if (colon <= 0 || !QStringView(link).sliced(colon + 1).startsWith(QLatin1String("//")))
        return std::nullopt;
    const qsizetype start = colon + 3;
    qsizetype end = start;
    while (end < link.size() && link[end] != u'/' && link[end] != u'?' && link[end] != u'#')
        ++end;
    QString authority = link.sliced(start, end - start);
    if (const qsizetype at = authority.lastIndexOf(QLatin1Char('@')); at >= 0)
        authority = authority.sliced(at + 1);
    // A bracketed IPv6 address has colons of its own, so it is cut at its closing bracket, not at
    // a port: [::1]:80 gives [::1], and an unclosed one gives nothing.
    if (authority.startsWith(QLatin1Char('['))) {
        const qsizetype close = authority.indexOf(QLatin1Char(']'));
        authority = close < 0 ? QString() : authority.left(close + 1);
    } else if (const qsizetype port = authority.lastIndexOf(QLatin1Char(':')); port >= 0) {
        authority.truncate(port);
    }
    if (authority.isEmpty())
        return std::nullopt;
    // Decoded last, so an escaped @ or colon is not taken for a separator above.
    return QUrl::fromPercentEncoding(authority.toUtf8());
}

std::optional<Varn> target(const QString& link, const QList<Varn>& catalogue)
{
    const QUrl url(link, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // An empty optional compares unequal too, so a link without a host ends here.
    if (host(link) != QStringLiteral("update"))
        return std::nullopt;
    if (!url.hasQuery())
        return std::nullopt;
    const QUrlQuery query(url);
    for (const auto& [name, value] : query.queryItems(QUrl::FullyDecoded)) {
        if (name != QStringLiteral("app"))
            continue;
        // Only the first "app" counts, whatever it holds.
        if (value.isEmpty())
            return std::nullopt;
        return Varn::named(catalogue, value);
    }
    return std::nullopt;
}

ModalAlert::Question question(const Varn& varn, const QString& siteHost)
{
    return {
        .text = QStringLiteral("Update ") + varn.name + QStringLiteral("?"),
        .informative = QStringLiteral("Varn Fenn installs the newest ") + varn.name + QStringLiteral(" from ")
            + siteHost + QStringLiteral(". If ") + varn.name + QStringLiteral(" is open, it closes first."),
        .buttons = {QStringLiteral("Update"), QStringLiteral("Not now")},
    };
}

} // namespace UpdateLink

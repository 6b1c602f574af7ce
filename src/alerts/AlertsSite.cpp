/*
 * Joins as text, so a query in `path` survives.
 */
#include "alerts/AlertsSite.h"

QUrl AlertsSite::at(const QString& path) const
{
    QString base = baseURL.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

/*
 * Appends a path to the base address, first dropping the base's trailing slashes.
 */
#include "web/Site.h"

QUrl Site::at(const QString& path) const
{
    QString base = baseURL.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

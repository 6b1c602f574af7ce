#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS trust of every request to the maker's site: the system's roots plus
// an extra CA (test builds only). One configuration serves a client's every
// request, because Qt reuses a connection per host whatever a later request
// carries.
namespace SiteTrust {

QSslConfiguration configuration(const QList<QSslCertificate>& extraCA);

} // namespace SiteTrust

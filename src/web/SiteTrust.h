#pragma once

#include <QFuture>
#include <QList>
#include <QSslCertificate>
#include <QSslConfiguration>

// The TLS trust of every request to the maker's site: the system's roots plus
// an extra CA (test builds only). One configuration serves a client's every
// request, because Qt reuses a connection per host whatever a later request
// carries.
namespace SiteTrust {

// Starts reading the system's roots on a worker thread when a configuration
// with an extra CA will be needed: parsing them all takes long enough to
// delay a window's first frame. Call once the application object exists.
void prepare(const QList<QSslCertificate>& extraCA);

// Finishes when configuration() can be had without waiting.
QFuture<void> whenReady(const QList<QSslCertificate>& extraCA);

// Waits for the roots when a worker is still reading them.
QSslConfiguration configuration(const QList<QSslCertificate>& extraCA);

} // namespace SiteTrust

#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSslConfiguration>

// The TLS trust of every request to the maker's site: the system's roots plus
// an extra CA in PEM (test builds only). One configuration serves a client's
// every request, because Qt reuses a connection per host whatever a later
// request carries. Nothing here parses a certificate on the caller's thread
// before the first request: loading the TLS back end and reading the roots
// would delay a window's first frame.
namespace SiteTrust {

// Finishes when configuration() can be had without waiting: with an extra
// CA, once a worker has read the system's roots (the first call starts it).
QFuture<void> whenReady(const QByteArray& extraCA);

// Waits for the roots when a worker is still reading them.
QSslConfiguration configuration(const QByteArray& extraCA);

} // namespace SiteTrust

#pragma once

#include <QByteArray>
#include <QFuture>
#include <QSslConfiguration>
#include <QString>

// The TLS trust of every request to the maker's site: the system's roots, or
// with an extra CA in PEM (test builds only) that CA as well. One
// configuration serves a client's every request, because Qt reuses a
// connection per host whatever a later request carries. Nothing here parses
// a certificate on the caller's thread before the first request: loading the
// TLS back end and reading the roots would delay a window's first frame.
namespace SiteTrust {

// Finishes when configuration() can be had without waiting: with an extra CA
// for a site off this machine, once a worker has read the system's roots
// (the first call starts it).
QFuture<void> whenReady(const QByteArray& extraCA, const QString& host);

// The trust for the site at `host`. A site on loopback with an extra CA
// trusts that CA alone: only a process of this machine can answer there, and
// the extra CA is the one its test site is signed with. Reading every system
// root (a few hundred certificates) cost each start of a test build more than
// the rest of its network set-up. Waits for the roots when a worker is still
// reading them.
QSslConfiguration configuration(const QByteArray& extraCA, const QString& host);

} // namespace SiteTrust

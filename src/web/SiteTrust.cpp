#include "web/SiteTrust.h"

#include <QHostAddress>
#include <QSslCertificate>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <optional>

using namespace Qt::StringLiterals;

namespace SiteTrust {

namespace {

// The system's roots, read once per process, all of them: a list of CAs
// replaces OpenSSL's lookup on demand. Read on a worker, or here and now.
QFuture<QList<QSslCertificate>> systemRoots(bool onWorker)
{
    static std::mutex mutex;
    static std::optional<QFuture<QList<QSslCertificate>>> roots;
    const std::lock_guard lock(mutex);
    if (!roots) {
        roots = onWorker ? QtConcurrent::run(&QSslConfiguration::systemCaCertificates)
                         : QtFuture::makeReadyFuture(QSslConfiguration::systemCaCertificates());
    }
    return *roots;
}

bool onLoopback(const QString& host)
{
    const QHostAddress address(host);
    return host.compare(u"localhost"_s, Qt::CaseInsensitive) == 0 || (!address.isNull() && address.isLoopback());
}

// With an extra CA: are the system's roots wanted besides it?
bool needsSystemRoots(const QByteArray& extraCA, const QString& host)
{
    return !extraCA.isEmpty() && !onLoopback(host);
}

} // namespace

QFuture<void> whenReady(const QByteArray& extraCA, const QString& host)
{
    if (!needsSystemRoots(extraCA, host))
        return QtFuture::makeReadyFuture();
    return systemRoots(true).then([](const QList<QSslCertificate>&) {});
}

QSslConfiguration configuration(const QByteArray& extraCA, const QString& host)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Without an extra CA the default trust is the system's, which OpenSSL
    // looks up root by root as connections need them: nothing to parse.
    if (extraCA.isEmpty())
        return tls;
    // setCaCertificates with both lists: addCaCertificates alone would drop the system's roots.
    const QList<QSslCertificate> extra = QSslCertificate::fromData(extraCA, QSsl::Pem);
    tls.setCaCertificates(needsSystemRoots(extraCA, host) ? systemRoots(false).result() + extra : extra);
    return tls;
}

} // namespace SiteTrust

#include "web/SiteTrust.h"

#include <QSslCertificate>
#include <QtConcurrent/QtConcurrentRun>

#include <mutex>
#include <optional>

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

} // namespace

QFuture<void> whenReady(const QByteArray& extraCA)
{
    if (extraCA.isEmpty())
        return QtFuture::makeReadyFuture();
    return systemRoots(true).then([](const QList<QSslCertificate>&) {});
}

QSslConfiguration configuration(const QByteArray& extraCA)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Without an extra CA the default trust is the system's, which OpenSSL
    // looks up root by root as connections need them: nothing to parse.
    if (extraCA.isEmpty())
        return tls;
    // setCaCertificates with both lists: addCaCertificates alone would drop the system's roots.
    tls.setCaCertificates(systemRoots(false).result() + QSslCertificate::fromData(extraCA, QSsl::Pem));
    return tls;
}

} // namespace SiteTrust

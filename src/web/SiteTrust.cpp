#include "web/SiteTrust.h"

#include <future>
#include <mutex>

namespace SiteTrust {

namespace {

// The system's roots, read once per process, all of them: a list of CAs
// replaces the lookup on demand. On a worker once prepare() asked for it.
std::shared_future<QList<QSslCertificate>> systemRoots(std::launch policy = std::launch::deferred)
{
    static std::once_flag once;
    static std::shared_future<QList<QSslCertificate>> roots;
    std::call_once(once, [policy] { roots = std::async(policy, &QSslConfiguration::systemCaCertificates).share(); });
    return roots;
}

} // namespace

void prepare(const QList<QSslCertificate>& extraCA)
{
    if (!extraCA.isEmpty())
        systemRoots(std::launch::async);
}

QSslConfiguration configuration(const QList<QSslCertificate>& extraCA)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Without an extra CA the default trust is the system's, which OpenSSL
    // looks up root by root as connections need them: nothing to parse.
    if (extraCA.isEmpty())
        return tls;
    // setCaCertificates with both lists: addCaCertificates alone would drop the system's roots.
    tls.setCaCertificates(systemRoots().get() + extraCA);
    return tls;
}

} // namespace SiteTrust

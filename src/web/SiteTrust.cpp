#include "web/SiteTrust.h"

namespace SiteTrust {

QSslConfiguration configuration(const QList<QSslCertificate>& extraCA)
{
    // Parsing the system's roots takes a noticeable time: once per process.
    static const QList<QSslCertificate> systemRoots = QSslConfiguration::systemCaCertificates();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // setCaCertificates with both lists: addCaCertificates alone would drop the system's roots.
    tls.setCaCertificates(systemRoots + extraCA);
    return tls;
}

} // namespace SiteTrust

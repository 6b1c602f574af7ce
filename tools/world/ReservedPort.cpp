/*
 * Binds a TCP socket to a port the kernel picks and keeps it open until destruction, which is what
 * holds the port. Any failure in the constructor leaves port_ at 0 and the system's reason in
 * error_, so check isValid() before using the address.
 */
#include "ReservedPort.h"

#include <cerrno>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

ReservedPort::ReservedPort()
{
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Shared with the site's listening socket only: both set it, both ours.
    const int yes = 1;
    // The port stays 0 here, which asks bind() for a free one; getsockname() then writes the
    // chosen port into the same struct. SO_REUSEPORT has to be set before bind() to count.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::setsockopt(fd_, SOL_SOCKET, SO_REUSEPORT, &yes, sizeof yes) != 0
        || ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        error_ = QString::fromLocal8Bit(std::strerror(errno));
        return;
    }
    // Network byte order until here.
    port_ = ntohs(address.sin_port);
}

ReservedPort::~ReservedPort()
{
    if (fd_ >= 0)
        ::close(fd_);
}

void ReservedPort::pointProgramAt(QProcessEnvironment& environment) const
{
    environment.insert(QStringLiteral("VARNFENN_SITE"), url().toString());
    // The local preset's key; a site started without --envelopes takes none.
    environment.insert(QStringLiteral("VARNFENN_CRASH_DSN"),
                       QStringLiteral("https://5e1f7c0a9b3d4e2f8a6c1b0d9e8f7a6b@localhost:%1/1").arg(port_));
}

QUrl ReservedPort::url() const
{
    QUrl url;
    url.setScheme(QStringLiteral("https"));
    url.setHost(QStringLiteral("localhost"));
    url.setPort(port_);
    return url;
}

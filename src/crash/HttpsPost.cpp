/*
 * Sends a request in stages: post() takes the TLS context, has connectTo() open a TCP socket, runs
 * the handshake over it, writes the request and reads back just enough for the status. The socket
 * number is shared with abort() under m_mutex: it is published before connecting and withdrawn
 * under the same lock as its close, so abort() reaches only a socket that is still open here.
 * m_aborted is never cleared, so posts after an abort() end in an error. The time-out bounds a
 * single connection attempt, read or write, not the whole post.
 */
#include "crash/HttpsPost.h"

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

// Takes the oldest entry off OpenSSL's error queue for this thread, so an entry left behind by an
// earlier call would be reported as the reason here.
QString sslError(const char* what)
{
    char text[256] = {};
    ERR_error_string_n(ERR_get_error(), text, sizeof text);
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLatin1(text);
}

void setTimeouts(int fd, int timeoutMs)
{
    timeval tv{};
    // 1500 ms becomes 1 s and 500000 µs. The limits take effect because connectTo() has made the
    // socket blocking again by then.
    tv.tv_sec = timeoutMs / 1000;
    tv.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof tv);
}

} // namespace

HttpsPost::HttpsPost(const QByteArray& extraCaPem) : m_extraCaPem(extraCaPem) {}

SSL_CTX* HttpsPost::context()
{
    // Made at the first post, on the thread that posts: the system's CA file
    // is parsed whole here, too long for the thread that starts the program.
    if (m_context != nullptr)
        return m_context;
    m_context = SSL_CTX_new(TLS_client_method());
    if (m_context == nullptr)
        return nullptr;
    SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
    // This checks the certificate's chain only; post() ties the certificate to the host with
    // SSL_set1_host().
    SSL_CTX_set_verify(m_context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set_default_verify_paths(m_context);
    if (!m_extraCaPem.isEmpty()) {
        const std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(m_extraCaPem.constData(),
                                                                            int(m_extraCaPem.size())),
                                                            &BIO_free);
        // The PEM text may hold several certificates. The store takes its own reference to each,
        // so the one from the reader is freed here.
        while (X509* certificate = PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr)) {
            X509_STORE_add_cert(SSL_CTX_get_cert_store(m_context), certificate);
            X509_free(certificate);
        }
        ERR_clear_error(); // the end of the PEM text reads as an error
    }
    return m_context;
}

HttpsPost::~HttpsPost()
{
    // Accepts null, which is what an object that never posted still holds.
    SSL_CTX_free(m_context);
}

void HttpsPost::abort()
{
    const std::lock_guard lock(m_mutex);
    m_aborted = true;
    // Shutting down wakes a poll, read or write that is waiting on the socket; the posting thread
    // still does the close. The lock keeps the number from being closed and reused between the
    // test and the call.
    if (m_socket >= 0)
        ::shutdown(m_socket, SHUT_RDWR);
}

Result<int> HttpsPost::connectTo(const QString& host, int port, int timeoutMs)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const QByteArray service = QByteArray::number(port);
    if (const int rc = ::getaddrinfo(host.toUtf8().constData(), service.constData(), &hints, &found); rc != 0) {
        return PlatformError{QString::fromLocal8Bit(::gai_strerror(rc))};
    }
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> addresses(found, &::freeaddrinfo);
    PlatformError error{QStringLiteral("no address to connect to")};
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        // Non-blocking, so that connect() returns at once and poll() can limit the wait.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (fd < 0)
            continue;
        {
            // Testing the flag and publishing the socket under one lock leaves no gap: either
            // abort() finds the socket, or this thread sees the flag.
            const std::lock_guard lock(m_mutex);
            if (m_aborted) {
                ::close(fd);
                return PlatformError{QStringLiteral("stopped")};
            }
            m_socket = fd;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            rc = ::poll(&p, 1, timeoutMs) == 1 ? 0 : -1;
            // poll() also reports a failed connection as ready, so the outcome is asked of
            // SO_ERROR, such as ECONNREFUSED. It is put into errno, where the code below expects
            // the reason.
            int soError = rc == 0 ? 0 : ETIMEDOUT;
            socklen_t length = sizeof soError;
            if (rc == 0)
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            if (soError != 0) {
                errno = soError;
                rc = -1;
            }
        }
        if (rc == 0) {
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            setTimeouts(fd, timeoutMs);
            return fd;
        }
        // The text is made before close() can change errno. A later address overwrites it, so the
        // caller gets the last failure.
        error = PlatformError{QString::fromLocal8Bit(std::strerror(errno))};
        const std::lock_guard lock(m_mutex);
        m_socket = -1;
        ::close(fd);
    }
    return error;
}

Result<int> HttpsPost::post(const QString& host, int port, const QByteArray& path,
                            const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body, int timeoutMs)
{
    SSL_CTX* const tls = context();
    if (tls == nullptr)
        return PlatformError{QStringLiteral("no TLS")};
    const Result<int> connected = connectTo(host, port, timeoutMs);
    if (!connected)
        return connected;
    const int fd = *connected;
    // Forgets the number and closes it in one locked step. Each way out of post() after connecting
    // must call this once, as nothing else closes the socket.
    const auto closeSocket = [this, fd] {
        const std::lock_guard lock(m_mutex);
        m_socket = -1;
        ::close(fd);
    };

    const std::unique_ptr<SSL, decltype(&SSL_free)> ssl(SSL_new(tls), &SSL_free);
    const QByteArray hostName = host.toUtf8();
    if (!ssl || SSL_set_fd(ssl.get(), fd) != 1 || SSL_set_tlsext_host_name(ssl.get(), hostName.constData()) != 1
        || SSL_set1_host(ssl.get(), hostName.constData()) != 1) {
        closeSocket();
        return PlatformError{sslError("TLS set-up")};
    }
    if (SSL_connect(ssl.get()) != 1) {
        const PlatformError error{sslError("TLS handshake")};
        closeSocket();
        return error;
    }

    // The port is named in Host only when it is not 443, as in "Host: name:8443". Since the
    // connection serves one request, the server is told to close it.
    QByteArray request = "POST " + path + " HTTP/1.1\r\nHost: " + hostName
                         + (port == 443 ? QByteArray() : ':' + QByteArray::number(port))
                         + "\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    request += "\r\n" + body;

    qsizetype sent = 0;
    while (sent < request.size()) {
        const int n = SSL_write(ssl.get(), request.constData() + sent, int(request.size() - sent));
        if (n <= 0) {
            const PlatformError error{sslError("sending")};
            closeSocket();
            return error;
        }
        sent += n;
    }

    // Only the status line matters; the rest of the answer is not read.
    QByteArray answer;
    char buffer[4096];
    while (!answer.contains("\r\n") && answer.size() < 65536) {
        const int n = SSL_read(ssl.get(), buffer, int(sizeof buffer));
        if (n <= 0)
            break;
        answer.append(buffer, n);
    }
    SSL_shutdown(ssl.get());
    closeSocket();

    const QList<QByteArray> statusLine = answer.left(answer.indexOf("\r\n")).split(' ');
    // "HTTP/1.1 200 OK" splits into three parts and gives 200. A code that is not a number turns
    // into 0 and so counts as no answer too.
    const int status = statusLine.size() >= 2 && statusLine[0].startsWith("HTTP/1.") ? statusLine[1].toInt() : 0;
    if (status == 0)
        return PlatformError{QStringLiteral("no HTTP answer")};
    return status;
}

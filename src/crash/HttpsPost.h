#pragma once

#include "platform/Result.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <mutex>

typedef struct ssl_ctx_st SSL_CTX;

// One HTTPS POST over a fresh connection, blocking, with time-outs, verified
// against the system's CAs (plus one given CA). Plain sockets and OpenSSL
// rather than Qt's network stack: the sender runs on its own thread, with or
// without an application object, and must be stoppable at process exit
// without touching Qt's global state.
class HttpsPost {
public:
    explicit HttpsPost(const QByteArray& extraCaPem = {});
    ~HttpsPost();
    HttpsPost(const HttpsPost&) = delete;
    HttpsPost& operator=(const HttpsPost&) = delete;

    // From one thread at a time. The answer's HTTP status, or why there was
    // none (the resolver's, the socket's or TLS's own words).
    Result<int> post(const QString& host, int port, const QByteArray& path,
                const QList<QPair<QByteArray, QByteArray>>& headers, const QByteArray& body, int timeoutMs);

    // From any thread: breaks the connection in progress, if any.
    void abort();

private:
    Result<int> connectTo(const QString& host, int port, int timeoutMs);
    SSL_CTX* context();

    QByteArray m_extraCaPem;
    SSL_CTX* m_context = nullptr; // made at the first post
    std::mutex m_mutex;
    int m_socket = -1;
    bool m_aborted = false;
};

/*
 * Passes one URL per connection, as a line of UTF-8, over a local socket named after the app. Call
 * handOver() first and listen() only when it returned false: listen() clears away a name that is
 * taken, which would cut off a copy still running.
 */
#include "UrlChannel.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace {

constexpr int timeoutMs = 1000;
constexpr qint64 maxUrlBytes = 64 * 1024;

} // namespace

UrlChannel::UrlChannel(const QString& name, QObject* parent)
    : QObject(parent), m_name(name), m_server(new QLocalServer(this))
{
    connect(m_server, &QLocalServer::newConnection, this, &UrlChannel::accept);
}

bool UrlChannel::handOver(const QString& url) const
{
    QLocalSocket socket;
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(url.toUtf8() + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    return true;
}

bool UrlChannel::listen()
{
    if (m_server->listen(m_name))
        return true;
    // A copy that crashed leaves its socket behind; nobody answered on it.
    QLocalServer::removeServer(m_name);
    return m_server->listen(m_name);
}

void UrlChannel::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            // The line may arrive in pieces; until its newline is there, wait for the next
            // readyRead, but drop a sender that passes the limit without one.
            if (!socket->canReadLine()) {
                if (socket->bytesAvailable() > maxUrlBytes)
                    socket->abort();
                return;
            }
            const QString url = QString::fromUtf8(socket->readLine(maxUrlBytes)).trimmed();
            socket->disconnectFromServer();
            Q_EMIT urlReceived(url);
        });
    }
}

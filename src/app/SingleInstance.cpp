#include "app/SingleInstance.h"

#include "platform/RuntimeFolder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>
#include <QVariant>

#include <cstring>
#include <optional>

#include <cerrno>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// The user id of the process at the other end of a connected local socket.
std::optional<uid_t> peerUser(qintptr descriptor)
{
    struct ucred credentials {};
    socklen_t length = sizeof credentials;
    if (descriptor < 0 || ::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return std::nullopt;
    return credentials.uid;
}

bool sameUser(const QLocalSocket& socket)
{
    return peerUser(socket.socketDescriptor()) == ::getuid();
}

// Whether a socket file is left from a process that is gone: nothing
// listens on it any more.
bool isStale(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat info {};
    if (::lstat(name.constData(), &info) != 0 || !S_ISSOCK(info.st_mode))
        return false;
    sockaddr_un address {};
    if (size_t(name.size()) >= sizeof address.sun_path)
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0)
        return false;
    const bool refused = ::connect(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
                         && errno == ECONNREFUSED;
    ::close(probe);
    return refused;
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_server(new QLocalServer(this))
{
    // No socket options: with any, Qt binds elsewhere and renames the socket
    // into place, which would replace a live listener's. The folder keeps
    // everyone else out.
    connect(m_server, &QLocalServer::newConnection, this, &SingleInstance::accept);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::folder()
{
    return RuntimeFolder::path();
}

QString SingleInstance::name(const QString& dataFolder)
{
    const QString own = folder();
    if (own.isEmpty())
        return {};
    // The data folder tells apart the sessions of one user that keep their
    // own files (a second HOME), which must not hand links to each other.
    const QByteArray hash = QCryptographicHash::hash(dataFolder.toUtf8(), QCryptographicHash::Sha256).toHex().left(16);
    return own + QLatin1Char('/') + QString::fromLatin1(hash) + QStringLiteral(".socket");
}

bool SingleInstance::handOver(const QString& name, const QStringList& links, int timeoutMs)
{
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    // A process about to end, with no window yet: waiting here blocks nobody.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    if (!sameUser(socket))
        return false; // someone else took the name; our links are not theirs
    QByteArray message;
    if (links.isEmpty())
        message = "\n";
    for (const QString& link : links)
        message += link.toUtf8() + '\n';
    socket.write(message);
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    socket.disconnectFromServer();
    if (socket.state() != QLocalSocket::UnconnectedState)
        socket.waitForDisconnected(timeoutMs);
    return true;
}

bool SingleInstance::listen(const QString& name)
{
    if (name.isEmpty())
        return false;
    if (m_server->listen(name))
        return true;
    if (m_server->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    // Two launches may both find the socket stale: the lock lets one of them
    // replace it, and the other then finds it live.
    const int lock = ::open(QFile::encodeName(name + QStringLiteral(".lock")).constData(),
                            O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (lock < 0)
        return false;
    bool listening = false;
    if (::flock(lock, LOCK_EX) == 0 && isStale(name)) {
        QLocalServer::removeServer(name);
        listening = m_server->listen(name);
    }
    ::close(lock); // and with it the lock
    return listening;
}

std::optional<QString> SingleInstance::acceptLine(const QByteArray& line)
{
    if (line.size() > maxLine)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder(line);
    if (decoder.hasError())
        return std::nullopt;
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            return std::nullopt;
    }
    const QUrl url(text, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.isLocalFile())
        return std::nullopt;
    return text;
}

void SingleInstance::accept()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!sameUser(*socket)) {
            socket->abort();
            continue;
        }
        // A connection that says nothing in time is dropped.
        QTimer::singleShot(readTimeoutMs, socket, [socket] { socket->abort(); });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        if (socket->bytesAvailable() > 0)
            read(socket);
    }
}

void SingleInstance::read(QLocalSocket* socket)
{
    int lines = socket->property("lines").toInt();
    while (socket->canReadLine()) {
        const QByteArray line = socket->readLine(maxLine + 2);
        if (!line.endsWith('\n') || ++lines > maxLines) {
            socket->abort(); // longer than any link, or more than anyone sends
            return;
        }
        const QByteArray body = line.chopped(1);
        if (body.isEmpty()) {
            Q_EMIT showRequested();
        } else if (const auto link = acceptLine(body)) {
            Q_EMIT showRequested();
            Q_EMIT linkReceived(*link);
        }
    }
    socket->setProperty("lines", lines);
    // Bytes that cannot end a line in time mean no one is talking sense.
    if (socket->bytesAvailable() > maxLine)
        socket->abort();
}

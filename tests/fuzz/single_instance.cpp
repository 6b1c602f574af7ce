// Whatever a local client writes to the single-instance socket. Each input is
// sent over a real connection to a listener in this process, which is then
// hung up on. What the listener hands on must be exactly what its rules
// allow, in order: for each of the first 32 complete lines (a longer line or
// more lines end the connection), an empty line asks for the window and a line
// that is a link asks for the window and opens the link; a last line without
// its line end, and anything else, is dropped. Afterwards no connection is
// left open, and the listener still takes a good link.

#include "FuzzSupport.h"

#include "app/SingleInstance.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>

#include <cerrno>
#include <csignal>
#include <cstdint>

#include <sys/socket.h>

namespace {

struct Listener {
    QString name = QStringLiteral("varnfenn-fuzz.%1").arg(QCoreApplication::applicationPid());
    SingleInstance instance;
    QStringList heard; // "show" or "link <text>", in order
    int connections = 0; // taken by the listener so far

    Listener()
    {
        if (!instance.listen(name))
            Fuzz::fail("cannot listen");
        auto* server = instance.findChild<QLocalServer*>();
        if (!server)
            Fuzz::fail("no server inside the listener");
        QObject::connect(server, &QLocalServer::newConnection, [this] { ++connections; });
        QObject::connect(&instance, &SingleInstance::showRequested, [this] { heard.append(QStringLiteral("show")); });
        QObject::connect(&instance, &SingleInstance::linkReceived,
                         [this](const QString& link) { heard.append(QStringLiteral("link ") + link); });
    }
};

Listener& listener()
{
    static Listener l;
    return l;
}

// What the rules say the listener hands on for these bytes.
QStringList expected(const QByteArray& bytes)
{
    QStringList out;
    qsizetype start = 0;
    for (int lines = 0;; ++lines) {
        const qsizetype end = bytes.indexOf('\n', start);
        if (end < 0)
            break;
        const QByteArray body = bytes.mid(start, end - start);
        if (body.size() > SingleInstance::maxLine || lines + 1 > SingleInstance::maxLines)
            break;
        if (body.isEmpty()) {
            out.append(QStringLiteral("show"));
        } else if (const auto link = SingleInstance::acceptLine(body)) {
            out.append(QStringLiteral("show"));
            out.append(QStringLiteral("link ") + *link);
        }
        start = end + 1;
    }
    return out;
}

bool openConnections()
{
    return !listener().instance.findChildren<QLocalSocket*>().isEmpty();
}

// Runs the event loop until the listener has taken the connection and let
// go of it again.
void settle(int connections)
{
    QElapsedTimer waited;
    waited.start();
    const auto done = [connections] { return listener().connections >= connections && !openConnections(); };
    while (!done() && waited.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // What went with the connection (its read timer) is deleted later in turn.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    Fuzz::check(listener().connections >= connections, "the listener never took the connection");
    Fuzz::check(!openConnections(), "a connection is kept after its client went");
}

void say(const QByteArray& bytes)
{
    QLocalSocket socket;
    socket.connectToServer(listener().name);
    if (!socket.waitForConnected(1000))
        Fuzz::fail("the listener takes no connection");
    const int connections = listener().connections + 1;
    // Straight to the descriptor: the bytes are in the listener's end before
    // the client goes, with no client-side buffering in between.
    const int fd = int(socket.socketDescriptor());
    qsizetype sent = 0;
    QElapsedTimer waited;
    waited.start();
    while (sent < bytes.size() && waited.elapsed() < 5000) {
        const ssize_t n = ::send(fd, bytes.constData() + sent, std::size_t(bytes.size() - sent), MSG_NOSIGNAL);
        if (n > 0)
            sent += n;
        else if (n < 0 && errno == EAGAIN)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1); // let the listener read
        else if (n < 0 && errno == EINTR)
            continue;
        else
            break; // the listener hung up before it had all of it: its right
    }
    socket.abort();
    settle(connections);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    // A listener that hangs up mid-write must not end the client with SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
    static QCoreApplication app(*argc, *argv);
    listener();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    Listener& l = listener();
    l.heard.clear();
    say(bytes);
    const QStringList want = expected(bytes);
    if (l.heard != want) {
        std::fprintf(stderr, "heard %lld, expected %lld\n", static_cast<long long>(l.heard.size()),
                     static_cast<long long>(want.size()));
        for (const QString& h : l.heard)
            std::fprintf(stderr, "  heard: %s\n", qPrintable(h.left(120)));
        for (const QString& w : want)
            std::fprintf(stderr, "  want:  %s\n", qPrintable(w.left(120)));
        Fuzz::fail("the listener handed on other than its rules allow");
    }
    for (const QString& h : l.heard) {
        if (h.startsWith(QStringLiteral("link "))) {
            const QByteArray link = h.mid(5).toUtf8();
            Fuzz::check(link.size() <= SingleInstance::maxLine && !link.contains('\n'),
                        "a link handed on is not one bounded line");
            Fuzz::check(bytes.contains(link + '\n'), "a link handed on is not a line that was sent");
        }
    }

    // Still listening, and still taking good links.
    l.heard.clear();
    say("varnfenn://update?app=kestrum\n");
    Fuzz::check(l.heard == QStringList({QStringLiteral("show"), QStringLiteral("link varnfenn://update?app=kestrum")}),
                "the listener stopped taking links");
    return 0;
}

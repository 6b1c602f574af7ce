/*
 * Sends HTTPS requests and blocks until each has an answer, an error or a time-out, gathered into
 * one Answer. get() and post() go through the shared network manager and wait(), which spins a
 * local event loop and deletes the reply. start() hands its reply to the caller instead, and raw()
 * bypasses the manager with a socket of its own, parsing the response by hand. All of them use the
 * one configuration from tls().
 */
#include "SiteClient.h"

#include "SiteProcess.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslSocket>
#include <QTimer>

using namespace Qt::StringLiterals;

namespace {

constexpr int answerTimeoutMs = 30000;

} // namespace

// Names match in any case and the first match wins. A missing header and one with an empty value
// both give an empty array; hasHeader() tells them apart.
QByteArray SiteClient::Answer::header(const QByteArray& name) const
{
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool SiteClient::Answer::hasHeader(const QByteArray& name) const
{
    for (const auto& pair : headers)
        if (pair.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

SiteClient::SiteClient()
{
    manager_.setAutoDeleteReplies(false);
}

QSslConfiguration SiteClient::tls()
{
    // One configuration for every request: Qt reuses connections per host and
    // would not apply a different one to a reused connection. The sites are
    // on loopback and signed by the test CA; the system's roots are not read
    // (a few hundred certificates, parsed at every test's start).
    static const QSslConfiguration configuration = [] {
        // Setting the CA list replaces the default one, so only certificates that chain to ca.pem
        // are accepted.
        QSslConfiguration c = QSslConfiguration::defaultConfiguration();
        c.setCaCertificates(QSslCertificate::fromPath(SiteProcess::tlsFile(u"ca.pem"_s)));
        return c;
    }();
    return configuration;
}

SiteClient::Answer SiteClient::get(const QUrl& url, const Request& request)
{
    QNetworkRequest r(url);
    r.setSslConfiguration(tls());
    // Without following, a 3xx answer comes back as it is, so its status and Location can be
    // checked.
    r.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                   request.followRedirects ? QNetworkRequest::NoLessSafeRedirectPolicy
                                           : QNetworkRequest::ManualRedirectPolicy);
    r.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    if (request.transferTimeoutMs > 0)
        r.setTransferTimeout(request.transferTimeoutMs);
    for (const auto& [name, value] : request.headers)
        r.setRawHeader(name, value);
    return wait(request.head ? manager_.head(r) : manager_.get(r));
}

SiteClient::Answer SiteClient::post(const QUrl& url, const QByteArray& body, const QByteArray& contentType)
{
    QNetworkRequest r(url);
    r.setSslConfiguration(tls());
    r.setHeader(QNetworkRequest::ContentTypeHeader, contentType);
    return wait(manager_.post(r, body));
}

// Returns at once, and the transfer advances only while an event loop runs. wait() never sees this
// reply, so deleting it is up to the caller.
QNetworkReply* SiteClient::start(const QUrl& url)
{
    QNetworkRequest r(url);
    r.setSslConfiguration(tls());
    return manager_.get(r);
}

SiteClient::Answer SiteClient::wait(QNetworkReply* reply)
{
    Answer a;
    QElapsedTimer clock;
    clock.start();
    // The lambdas write into the local Answer by reference, which holds because the reply is
    // deleted before this function returns.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&a] { a.headersSeen = true; });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [&a, reply] { a.body += reply->readAll(); });
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(answerTimeoutMs, &loop, &QEventLoop::quit);
    // A reply that had already finished would not emit finished() again, and the loop would then
    // sit until the timer.
    if (!reply->isFinished())
        loop.exec();
    // Still unfinished means the timer ended the loop. Aborting sets the reply's error to
    // OperationCanceledError, while the body received so far stays in the Answer.
    if (!reply->isFinished())
        reply->abort();
    if (reply->isOpen())
        a.body += reply->readAll();
    a.elapsedMs = clock.elapsed();
    a.error = reply->error();
    // With no HTTP answer the attribute is invalid and converts to 0.
    a.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    a.headers = reply->rawHeaderPairs();
    delete reply;
    return a;
}

SiteClient::Answer SiteClient::raw(const QString& host, int port, const QByteArray& target)
{
    Answer a;
    QSslSocket socket;
    socket.setSslConfiguration(tls());
    socket.connectToHostEncrypted(host, static_cast<quint16>(port));
    if (!socket.waitForEncrypted(answerTimeoutMs)) {
        a.error = QNetworkReply::SslHandshakeFailedError;
        return a;
    }
    socket.write("GET " + target + " HTTP/1.1\r\nHost: " + host.toUtf8() + ':' + QByteArray::number(port)
                 + "\r\nConnection: close\r\n\r\n");
    QByteArray all;
    // "Connection: close" makes the server's hang-up the end of the response, so no length is
    // parsed. A silence of answerTimeoutMs ends the loop too.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(answerTimeoutMs))
        all += socket.readAll();
    // Picks up bytes still buffered when the connection closed.
    all += socket.readAll();

    const auto end = all.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    const QList<QByteArray> lines = all.left(end).split('\n');
    // "HTTP/1.1 404 Not Found" splits at the spaces and its second word gives 404. value() yields
    // an empty array for a missing word, hence status 0 rather than an out-of-range access.
    const QList<QByteArray> statusLine = lines.value(0).trimmed().split(' ');
    a.status = statusLine.value(1).toInt();
    a.headersSeen = true;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const auto colon = lines[i].indexOf(':');
        if (colon > 0)
            a.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
    }
    // Skips the 4 bytes of the blank line. The body is kept as sent, so chunked framing would
    // still be in it.
    a.body = all.mid(end + 4);
    return a;
}

#include "updates/Download.h"

#include "platform/FileMoves.h"
#include "platform/StopPoint.h"

#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace {

// What Qt's network thread may hold for us before we read it. Measured over
// loopback against curl, with Qt's own event dispatcher: 1 MiB ran at a median
// 0.89x curl's speed, 64 KiB at 0.85x and 256 KiB at 0.80x (with GLib's, 64 KiB
// was best at 0.78x); memory stays flat either way.
constexpr qint64 readBuffer = 1024 * 1024;

struct LaterDelete {
    void operator()(QObject* object) const { object->deleteLater(); }
};

// The first byte of a 206's body: N of "Content-Range: bytes N-M/T".
std::optional<qint64> rangeStart(const QByteArray& contentRange)
{
    const QByteArray prefix = "bytes ";
    if (!contentRange.startsWith(prefix))
        return std::nullopt;
    const qsizetype dash = contentRange.indexOf('-', prefix.size());
    bool ok = false;
    const qint64 start = contentRange.mid(prefix.size(), dash - prefix.size()).toLongLong(&ok);
    return ok && dash > 0 ? std::optional(start) : std::nullopt;
}

} // namespace

Download::Download(WebClient web, QString host, Timing timing, std::function<void(double)> progress)
    : m_web(std::move(web)), m_host(host), m_timing(std::move(timing)), m_progress(std::move(progress))
{
}

QCoro::Task<Outcome<QString>> Download::to(Release release, QString destination, QByteArray resumeWith)
{
    const Outcome<QUrl> url = address(release);
    if (!url)
        co_return url.error();
    m_limit = release.size;
    m_file.setFileName(destination);
    if (!resumeWith.isEmpty() && resume()) {
        m_validator = resumeWith;
    } else {
        m_file.close();
        FileMoves::remove(destination);
        if (!m_file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            co_return PlatformError{m_file.errorString()};
    }

    for (int number = 1;; ++number) {
        const Ending ending = co_await attempt(request(*url));
        if (ending == Ending::Complete)
            co_return destination;
        if (ending == Ending::Stopped || number == attempts)
            co_return *m_stop;
        co_await m_timing.pause(number * std::chrono::duration_cast<std::chrono::milliseconds>(m_timing.retryStep));
    }
}

// Held bytes that could be the start of the release: appended to.
bool Download::resume()
{
    return m_file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly) && m_file.seek(m_file.size()) && m_file.pos() > 0
        && m_file.pos() < m_limit;
}

Outcome<QUrl> Download::address(const Release& release) const
{
    const QUrl url(QString::fromStdString(release.url), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host() != m_host)
        return Fail::badAddress();
    return url;
}

QNetworkRequest Download::request(const QUrl& url) const
{
    QNetworkRequest request = m_web.request(url);
    // A compressed answer would break the size check and the progress.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setTransferTimeout(int(std::chrono::milliseconds(m_timing.requestTimeout).count()));
    const qint64 held = m_file.pos();
    if (held > 0 && !m_validator.isEmpty()) {
        request.setRawHeader("Range", "bytes=" + QByteArray::number(held) + '-');
        request.setRawHeader("If-Range", m_validator);
    }
    return request;
}

QCoro::Task<Download::Ending> Download::attempt(const QNetworkRequest& request)
{
    if (m_file.pos() > 0 && !request.hasRawHeader("Range")) {
        // Nothing to prove the site still has the same file: start over.
        if (const Outcome<void> cleared = restart(); !cleared) {
            m_stop = cleared.error();
            co_return Ending::Stopped;
        }
    }
    m_accepted = false;
    m_stop.reset();
    const std::unique_ptr<QNetworkReply, LaterDelete> reply(m_web.get(request));
    QNetworkReply* const raw = reply.get();
    // Bounds what Qt holds for us: unbounded, its network thread runs ahead of
    // a busy main thread by hundreds of MB on a 1 GB archive.
    raw->setReadBufferSize(readBuffer);
    QObject::connect(raw, &QNetworkReply::readyRead, raw, [this, raw] { write(raw); });

    QTimer resourceLimit;
    resourceLimit.setSingleShot(true);
    QObject::connect(&resourceLimit, &QTimer::timeout, raw, [raw] { raw->abort(); });
    resourceLimit.start(std::chrono::duration_cast<std::chrono::milliseconds>(m_timing.resourceTimeout));

    if (!raw->isFinished())
        co_await raw;
    resourceLimit.stop();
    write(raw);

    if (m_stop)
        co_return Ending::Stopped;
    if (const auto refused = StayOnSite::refusedStatus(raw)) {
        m_stop = Fail::downloadFailed(*refused);
        co_return Ending::Stopped;
    }
    const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const int code = status.toInt();
    const bool success = code == 200 || code == 206;
    if (status.isValid() && !success) {
        m_stop = Fail::downloadFailed(code);
        co_return Ending::Stopped;
    }
    if (raw->error() == QNetworkReply::NoError) {
        if (!success) {
            m_stop = Fail::downloadFailed(0);
            co_return Ending::Stopped;
        }
        if (!m_file.flush()) {
            m_stop = PlatformError{m_file.errorString()};
            co_return Ending::Stopped;
        }
        m_file.close();
        co_return Ending::Complete;
    }
    // Time-out, lost connection and the like: what arrived stays for a resume.
    m_stop = PlatformError{raw->errorString()};
    co_return Ending::Broken;
}

void Download::accept(QNetworkReply* reply)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 200) {
        // The whole file (a first answer, or the site no longer has the held
        // one): start the file afresh and remember what identifies it.
        if (const Outcome<void> cleared = restart(); !cleared) {
            m_stop = cleared.error();
            reply->abort();
            return;
        }
        m_validator = reply->rawHeader("ETag");
        if (m_validator.isEmpty())
            m_validator = reply->rawHeader("Last-Modified");
        if (m_named && !m_validator.isEmpty())
            m_named(m_validator);
    } else if (status == 206) {
        if (rangeStart(reply->rawHeader("Content-Range")) != m_file.pos()) {
            // Not the continuation asked for: break off, and take the whole
            // file on the next attempt.
            m_validator.clear();
            reply->abort();
            return;
        }
    } else {
        return; // not a body for the file (yet): the final status decides
    }
    m_accepted = true;
    m_progress.watch(reply, m_file.pos());
}

void Download::write(QNetworkReply* reply)
{
    if (m_stop || !reply->isOpen())
        return;
    if (!m_accepted) {
        accept(reply);
        if (!m_accepted) {
            reply->readAll(); // a redirect's or an error's body
            return;
        }
    }
    const QByteArray data = reply->readAll();
    if (m_file.pos() + data.size() > m_limit) {
        m_stop = Fail::mismatch();
        reply->abort();
        return;
    }
    if (m_file.write(data) != data.size()) {
        m_stop = PlatformError{m_file.errorString()};
        reply->abort();
        return;
    }
    if (!reply->isFinished() && m_file.pos() > 0)
        StopPoint::reach("downloading");
}

Outcome<void> Download::restart()
{
    // An empty file is left alone: truncating it marks it on ext4 for a flush
    // at close, and closing a 1 GB download then blocks the main thread.
    if (m_file.pos() == 0 && m_file.size() == 0)
        return {};
    if (!m_file.seek(0) || !m_file.resize(0))
        return PlatformError{m_file.errorString()};
    return {};
}

/*
 * Downloads chosen parts of a file into their own places in a local file, which open must have
 * sized first. fetch starts up to four lanes, each taking the next part from a shared list and
 * running one request for it through one, accept and write. The lanes share the file, the
 * validator and the failure, so the first failure stops them all and becomes the result of fetch.
 * Because they share this state, one fetch must end before the next begins.
 */
#include "updates/RangeFetch.h"

#include <QNetworkReply>
#include <QTimer>

#include <QCoroNetworkReply>

#include <memory>

namespace {

struct ReplyDeleteLater {
    void operator()(QObject* object) const { object->deleteLater(); }
};

QByteArray rangeHeader(const RangeFetch::Span& span)
{
    // The span's end is exclusive and the header's is inclusive: [0, 100) becomes "bytes=0-99".
    return "bytes=" + QByteArray::number(span.first) + '-' + QByteArray::number(span.end - 1);
}

QByteArray contentRange(const RangeFetch::Span& span, qint64 size)
{
    // For [0, 100) of a 1000-byte file this gives "bytes 0-99/1000".
    return "bytes " + QByteArray::number(span.first) + '-' + QByteArray::number(span.end - 1) + '/'
        + QByteArray::number(size);
}

} // namespace

RangeFetch::RangeFetch(WebClient web, QUrl url, qint64 size, Timing timing)
    : m_web(std::move(web)), m_url(std::move(url)), m_size(size), m_timing(std::move(timing))
{
}

Result<void> RangeFetch::open(const QString& path)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::ReadWrite | QIODevice::Truncate) || !m_file.resize(m_size))
        return PlatformError{m_file.errorString()};
    return {};
}

QCoro::Task<Result<void>> RangeFetch::fetch(QList<Span> spans, std::function<void(qint64)> progress)
{
    // The state of the last fetch is cleared, but m_validator is kept, so a later fetch on this
    // object must still meet the same file.
    m_spans = std::move(spans);
    m_next = 0;
    m_written = 0;
    m_progress = std::move(progress);
    m_failure.reset();
    std::vector<QCoro::Task<void>> lanes;
    for (int i = 0; i < inFlight && i < m_spans.size(); ++i)
        lanes.push_back(lane());
    // Every lane is awaited even after a failure, since each works on this object's members until
    // it ends.
    for (QCoro::Task<void>& running : lanes)
        co_await running;
    if (m_failure)
        co_return PlatformError{*m_failure};
    if (!m_file.flush())
        co_return PlatformError{m_file.errorString()};
    co_return {};
}

Result<QByteArray> RangeFetch::read(const Span& span)
{
    if (!m_file.seek(span.first))
        return PlatformError{m_file.errorString()};
    QByteArray bytes = m_file.read(span.end - span.first);
    // A short read counts as a failure, so a caller gets the whole part or an error.
    if (bytes.size() != span.end - span.first)
        return PlatformError{m_file.errorString()};
    return bytes;
}

QCoro::Task<void> RangeFetch::lane()
{
    while (!m_failure && m_next < m_spans.size()) {
        // Nothing suspends between the check and the increment, so no two lanes take the same
        // part.
        const Span span = m_spans[m_next++];
        co_await one(span);
    }
}

QCoro::Task<void> RangeFetch::one(Span span)
{
    QNetworkRequest request = m_web.request(m_url);
    // A compressed answer has no byte places.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setRawHeader("Range", rangeHeader(span));
    // The first requests leave before any answer has come and so carry no If-Range; accept
    // compares their validators instead.
    if (!m_validator.isEmpty())
        request.setRawHeader("If-Range", m_validator);
    request.setTransferTimeout(int(std::chrono::milliseconds(m_timing.requestTimeout).count()));
    const std::unique_ptr<QNetworkReply, ReplyDeleteLater> reply(m_web.get(request));
    QNetworkReply* const raw = reply.get();
    m_running.append(raw);
    qint64 at = span.first;
    bool accepted = false;
    // Runs for each batch of bytes and holds references to this coroutine's locals, so it must be
    // disconnected before they go.
    const auto take = [this, raw, &at, &accepted, span] {
        if (m_failure || !raw->isOpen())
            return;
        if (!accepted) {
            // A redirect's body, or no answer yet: the final answer decides.
            const QVariant status = raw->attribute(QNetworkRequest::HttpStatusCodeAttribute);
            if (!status.isValid() || (status.toInt() >= 300 && status.toInt() < 400))
                return;
            accepted = accept(raw, span);
            if (!accepted)
                return;
        }
        write(raw, at, span);
    };
    QObject::connect(raw, &QNetworkReply::readyRead, raw, take);
    if (!raw->isFinished())
        co_await raw;
    // Picks up what is still unread at the end, and everything if the reply had finished before
    // the wait.
    take();
    raw->disconnect();
    m_running.removeAll(raw);
    // After a failure elsewhere this reply was probably aborted, and its own error would say
    // nothing new.
    if (m_failure)
        co_return;
    if (const auto refused = StayOnSite::refusedStatus(raw))
        fail(QStringLiteral("a redirect off the site (%1)").arg(*refused));
    else if (raw->error() != QNetworkReply::NoError)
        fail(raw->errorString());
    else if (!accepted)
        fail(QStringLiteral("no answer for bytes %1-%2").arg(span.first).arg(span.end - 1));
    else if (at != span.end)
        fail(QStringLiteral("an answer cut short at byte %1 of %2-%3").arg(at).arg(span.first).arg(span.end - 1));
}

bool RangeFetch::accept(QNetworkReply* reply, const Span& span)
{
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 206) {
        fail(QStringLiteral("the site answered %1 to a range").arg(status));
        return false;
    }
    // Compared as exact text, so another range, another total size or a missing header all end the
    // fetch.
    if (reply->rawHeader("Content-Range") != contentRange(span, m_size)) {
        fail(QStringLiteral("the site sent %1 for %2").arg(QString::fromLatin1(reply->rawHeader("Content-Range")),
                                                          QString::fromLatin1(contentRange(span, m_size))));
        return false;
    }
    QByteArray validator = reply->rawHeader("ETag");
    if (validator.isEmpty())
        validator = reply->rawHeader("Last-Modified");
    // Once a validator is known, an answer without one counts as a changed file too.
    if (m_validator.isEmpty()) {
        m_validator = validator;
    } else if (validator != m_validator) {
        fail(QStringLiteral("the site's file changed during the update"));
        return false;
    }
    return true;
}

void RangeFetch::write(QNetworkReply* reply, qint64& at, const Span& span)
{
    const QByteArray data = reply->readAll();
    if (data.isEmpty())
        return;
    // Checked before writing, so an overlong answer never reaches the bytes of the next part.
    if (at + data.size() > span.end) {
        fail(QStringLiteral("more bytes than asked for at %1").arg(span.first));
        return;
    }
    // The lanes share one file position, so each write must seek to its own place first.
    if (!m_file.seek(at) || m_file.write(data) != data.size()) {
        fail(m_file.errorString());
        return;
    }
    at += data.size();
    m_written += data.size();
    if (m_progress)
        m_progress(m_written);
}

void RangeFetch::fail(const QString& reason)
{
    // Only the first reason is kept; the errors that follow from the aborts don't replace it.
    if (m_failure)
        return;
    m_failure = reason;
    // The requests are of no use now. Ended from the event loop, not here: an
    // abort finishes its reply at once, which resumes the coroutine that
    // waits on it while its own handler, which called this, still runs.
    for (const QPointer<QNetworkReply>& running : std::as_const(m_running)) {
        if (running)
            QMetaObject::invokeMethod(running.get(), &QNetworkReply::abort, Qt::QueuedConnection);
    }
}

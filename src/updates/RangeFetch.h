#pragma once

#include "platform/Result.h"
#include "updates/Timing.h"
#include "web/WebClient.h"

#include <QFile>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <QCoroTask>

#include <functional>

class QNetworkReply;

// Parts of one file on the maker's site, fetched with range requests into the
// same places of a local file of the same size, several requests in flight.
// Every answer must be a 206 with exactly the part asked for, of a file of
// the listed size, and (by If-Range) the same file as the first answer's; a
// 200, or any other answer, ends the fetch with the reason. No retries: the
// caller has a whole download to fall back on.
class RangeFetch {
public:
    // A part, [first, end).
    struct Span {
        qint64 first = 0;
        qint64 end = 0;
    };
    static constexpr int inFlight = 4;

    RangeFetch(WebClient web, QUrl url, qint64 size, Timing timing);

    // Makes the local file, as long as the site's and empty (sparse) until parts arrive.
    Result<void> open(const QString& path);
    // Fetches the parts; progress gets the bytes written so far.
    QCoro::Task<Result<void>> fetch(QList<Span> spans, std::function<void(qint64)> progress = {});
    // Reads back what the local file holds at a part.
    Result<QByteArray> read(const Span& span);
    void close() { m_file.close(); }

private:
    QCoro::Task<void> lane();
    QCoro::Task<void> one(Span span);
    bool accept(QNetworkReply* reply, const Span& span);
    void write(QNetworkReply* reply, qint64& at, const Span& span);
    void fail(const QString& reason);

    WebClient m_web;
    QUrl m_url;
    qint64 m_size;
    Timing m_timing;
    QFile m_file;
    QByteArray m_validator; // the first answer's ETag, else Last-Modified
    // Of the fetch under way.
    QList<Span> m_spans;
    qsizetype m_next = 0;
    qint64 m_written = 0;
    std::function<void(qint64)> m_progress;
    std::optional<QString> m_failure;
    QList<QPointer<QNetworkReply>> m_running;
};

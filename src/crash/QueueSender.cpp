/*
 * Runs a worker thread that posts queued envelope files in rounds. Two counters under m_mutex
 * drive it: wake() and flush() raise m_asked, and run() sets m_done to the request number a round
 * began with. The lock is released while a round sends, so callers are not held up by the network.
 */
#include "crash/QueueSender.h"

#include <QFile>

#include <csignal>
#include <pthread.h>

namespace {

const QString clientName = QStringLiteral("varnfenn.crash/1.0.0");

} // namespace

QueueSender::QueueSender(CrashQueue queue, Dsn dsn, const QByteArray& extraCaPem, std::function<void()> prepare)
    : m_queue(std::move(queue))
    , m_dsn(std::move(dsn))
    , m_post(extraCaPem)
    , m_prepare(std::move(prepare))
    , m_asked(1) // the first round sends what earlier runs left
{
    // Started in the body, when the members run() uses have been initialised.
    m_thread = std::thread([this] { run(); });
}

QueueSender::~QueueSender()
{
    {
        const std::lock_guard lock(m_mutex);
        // The flag is set before the abort, so the thread, once its post fails, finds it and ends.
        // The join comes before the members are destroyed.
        m_stopping = true;
    }
    m_changed.notify_all();
    m_post.abort();
    m_thread.join();
}

void QueueSender::wake()
{
    {
        const std::lock_guard lock(m_mutex);
        ++m_asked;
    }
    m_changed.notify_all();
}

bool QueueSender::flush(std::chrono::milliseconds timeout)
{
    std::unique_lock lock(m_mutex);
    // A round already under way does not count, as it may have listed the queue earlier: if round
    // 3 is running, this asks for 4 and waits for m_done to reach 4. True does not mean that the
    // queue is empty.
    const quint64 round = ++m_asked;
    m_changed.notify_all();
    return m_changed.wait_for(lock, timeout, [&] { return m_done >= round || m_stopping; }) && m_done >= round;
}

void QueueSender::run()
{
    // A peer that hangs up must end a write with an error, not the process.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);

    if (m_prepare)
        m_prepare();
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        if (m_done >= m_asked) {
            m_changed.wait(lock);
            continue;
        }
        // Requests made up to here share one round; those that arrive during sendAll() leave
        // m_asked above round and bring another.
        const quint64 round = m_asked;
        lock.unlock();
        sendAll();
        lock.lock();
        m_done = round;
        m_changed.notify_all();
    }
}

void QueueSender::sendAll()
{
    const QList<QPair<QByteArray, QByteArray>> headers = {
        {"Content-Type", "application/x-sentry-envelope"},
        {"User-Agent", clientName.toUtf8()},
        {"X-Sentry-Auth", m_dsn.authHeader(clientName)},
    };
    for (const QString& path : m_queue.envelopes()) {
        {
            const std::lock_guard lock(m_mutex);
            if (m_stopping)
                return;
        }
        QFile file(path);
        // A file that cannot be opened is passed over and does not hold up the ones behind it.
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray body = file.read(CrashQueue::maxEnvelopeBytes + 1);
        file.close();
        const Result<int> answer = m_post.post(m_dsn.host, m_dsn.port, m_dsn.envelopePath().toUtf8(), headers, body,
                                               timeoutMs);
        // No answer: the report waits for the next try.
        if (!answer)
            return;
        const int status = *answer;
        const bool taken = status >= 200 && status < 300;
        const bool refused = status >= 400 && status < 500 && status != 429;
        if (!taken && !refused)
            return;
        // Removed only once the status is known, so a post broken off midway leaves the file in
        // the queue.
        QFile::remove(path);
    }
}

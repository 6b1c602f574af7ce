#pragma once

#include "crash/CrashOptions.h"
#include "crash/CrashQueue.h"
#include "crash/Dsn.h"

#include <chrono>
#include <memory>
#include <optional>

class QueueSender;

// The crash and error reporting client: started with its options, it catches
// crashes (CrashHandler), turns the records of earlier crashes into events,
// and sends everything from its queue on a thread of its own. Every event
// passes the beforeSend hook before it is written to the queue, so nothing
// unscrubbed is kept or sent. Without a valid data source name or a usable
// queue folder it does nothing at all.
class CrashClient {
public:
    explicit CrashClient(CrashOptions options);
    ~CrashClient();
    CrashClient(const CrashClient&) = delete;
    CrashClient& operator=(const CrashClient&) = delete;

    bool enabled() const { return m_sender != nullptr; }
    const CrashOptions& options() const { return m_options; }

    // Queues a message event (with the calling thread's stack) and asks for a send.
    void captureMessage(const QString& text);
    // Waits until what is queued now was sent, or the time is up.
    bool flush(std::chrono::milliseconds timeout);

    // The event a queued crash record becomes; public for the tests.
    std::optional<CrashEvent> eventFromRecord(const QString& path) const;

private:
    void queue(CrashEvent event) const;
    void convertRecords() const;

    CrashOptions m_options;
    std::optional<Dsn> m_dsn;
    CrashQueue m_queue;
    std::unique_ptr<QueueSender> m_sender;
};

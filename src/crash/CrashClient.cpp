/*
 * Runs crash reporting from start to shutdown. Messages captured by the program and records left
 * by crashes both end in queue(), which completes the event, passes it to the hook and writes it
 * as an envelope. Messages come in on the caller's thread and records on the sender's, so queue()
 * and the hook can run on either. A null m_sender is the one sign that the client is off.
 */
#include "crash/CrashClient.h"

#include "crash/CrashHandler.h"
#include "crash/CrashRecord.h"
#include "crash/Envelope.h"
#include "crash/ProcessMaps.h"
#include "crash/QueueSender.h"
#include "crash/Symbols.h"

#include <QFile>
#include <QSysInfo>

// m_options must stay declared before m_dsn and m_queue: they are initialised from it, after the
// parameter has been moved from.
CrashClient::CrashClient(CrashOptions options)
    : m_options(std::move(options))
    , m_dsn(Dsn::parse(m_options.dsn))
    , m_queue(m_options.queueFolder)
{
    // Returning here leaves m_sender null, so enabled() is false and no handler is installed.
    if (!m_dsn || !m_queue.usable())
        return;
    // Before the handler is armed: the queue never holds more records than its
    // bound plus the one this process may write.
    m_queue.trim();
    if (m_options.captureCrashes)
        CrashHandler::install(m_queue.folder(), m_options.release);
    // The callback holds `this`, so the client must stay at its address and outlive the sender.
    m_sender = std::make_unique<QueueSender>(m_queue, *m_dsn, m_options.extraCaPem, [this] { convertRecords(); });
}

CrashClient::~CrashClient()
{
    // Mirrors the constructor: a sender exists only if the handler's condition was reached there.
    if (m_sender && m_options.captureCrashes)
        CrashHandler::uninstall();
    // Ended explicitly while m_queue and m_options, which the callback uses, are still alive.
    m_sender.reset();
}

void CrashClient::captureMessage(const QString& text)
{
    if (!enabled())
        return;
    CrashEvent event = CrashEvent::make(QStringLiteral("info"));
    event.message = CrashEvent::Message{text, std::nullopt, {}};
    CrashEvent::Thread thread;
    thread.id = 0;
    thread.current = true;
    thread.stacktrace = Symbols::here(1);
    event.threads = {thread};
    event.debugImages = ProcessMaps::current().images();
    // Written before the wake, so the sender finds it in the queue.
    queue(std::move(event));
    m_sender->wake();
}

bool CrashClient::flush(std::chrono::milliseconds timeout)
{
    // The short circuit matters: without a sender this returns false at once and dereferences
    // nothing.
    return enabled() && m_sender->flush(timeout);
}

std::optional<CrashEvent> CrashClient::eventFromRecord(const QString& path) const
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const auto record = CrashRecord::parse(file.readAll());
    if (!record)
        return std::nullopt;
    return record->toEvent(ProcessMaps::current());
}

void CrashClient::queue(CrashEvent event) const
{
    // Only a gap is filled: an event that already names a release, perhaps that of an earlier run,
    // keeps it.
    if (event.release.isEmpty())
        event.release = m_options.release;
    event.contexts.insert(QStringLiteral("os"), QJsonObject{{QStringLiteral("name"), QSysInfo::kernelType()},
                                                            {QStringLiteral("kernel_version"),
                                                             QSysInfo::kernelVersion()}});
    if (m_options.sendDefaultPii) {
        event.user = QJsonObject{{QStringLiteral("ip_address"), QStringLiteral("{{auto}}")}};
        event.serverName = QSysInfo::machineHostName();
    }
    // Stays the last step before the envelope is made: whatever is added to the event below it
    // would miss the hook.
    if (m_options.beforeSend)
        m_options.beforeSend(event);
    m_queue.add(Envelope::ofEvent(event));
}

void CrashClient::convertRecords() const
{
    // Symbolising reads the debug information of every image: seconds on a
    // large program, which is why this runs on the sender's thread.
    for (const QString& path : m_queue.records()) {
        if (auto event = eventFromRecord(path))
            queue(std::move(*event));
        // Removed even when it couldn't be read, or a damaged record would be tried again at each
        // conversion. Removal comes after queueing, so a stop between the two can repeat an event
        // but not drop it.
        QFile::remove(path);
    }
}

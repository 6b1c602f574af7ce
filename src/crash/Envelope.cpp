/*
 * Packs one event as three lines of text: the envelope's header, the item's header and the event's
 * JSON.
 */
#include "crash/Envelope.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace Envelope {

QByteArray ofEvent(const CrashEvent& event)
{
    // Serialised first, because the item's header states its size in bytes; the closing line break
    // is not counted.
    const QByteArray payload = QJsonDocument(event.toJson()).toJson(QJsonDocument::Compact);
    const QJsonObject header{{QStringLiteral("event_id"), event.eventId}};
    const QJsonObject item{{QStringLiteral("type"), QStringLiteral("event")},
                           {QStringLiteral("content_type"), QStringLiteral("application/json")},
                           {QStringLiteral("length"), qint64(payload.size())}};
    return QJsonDocument(header).toJson(QJsonDocument::Compact) + '\n'
           + QJsonDocument(item).toJson(QJsonDocument::Compact) + '\n' + payload + '\n';
}

} // namespace Envelope

/*
 * Turns an event into the JSON object that is sent. One small helper per nested type builds its
 * part from the inside out, and toJson() joins the parts under the service's keys. Absence is
 * meaningful throughout: an unset optional gives no key at all, while a set but empty one is still
 * written. Nothing here changes the event or checks its values.
 */
#include "crash/CrashEvent.h"

#include <QJsonArray>
#include <QUuid>

namespace {

// Addresses travel as text, since many JSON readers hold numbers as doubles, exact only up to
// 2^53. No padding: 4096 becomes "0x1000" and 0 becomes "0x0".
QString hex(quint64 value)
{
    return QStringLiteral("0x") + QString::number(value, 16);
}

// Tests whether a value is set, not whether it has content: an empty string is inserted as "".
void put(QJsonObject& object, const QString& key, const std::optional<QString>& value)
{
    if (value)
        object.insert(key, *value);
}

QJsonObject frameJson(const CrashEvent::Frame& frame)
{
    QJsonObject o;
    put(o, QStringLiteral("function"), frame.function);
    put(o, QStringLiteral("package"), frame.package);
    put(o, QStringLiteral("filename"), frame.filename);
    // The test is on the optional, so a line number of 0 would still be written.
    if (frame.lineno)
        o.insert(QStringLiteral("lineno"), *frame.lineno);
    if (frame.instructionAddr)
        o.insert(QStringLiteral("instruction_addr"), hex(*frame.instructionAddr));
    if (frame.imageAddr)
        o.insert(QStringLiteral("image_addr"), hex(*frame.imageAddr));
    return o;
}

QJsonObject stacktraceJson(const CrashEvent::Stacktrace& stacktrace)
{
    QJsonArray frames;
    // Keeps the list's order, so the caller must already have the oldest frame first.
    for (const auto& frame : stacktrace.frames)
        frames.append(frameJson(frame));
    return {{QStringLiteral("frames"), frames}};
}

QJsonObject threadJson(const CrashEvent::Thread& thread)
{
    QJsonObject o{{QStringLiteral("id"), thread.id},
                  {QStringLiteral("crashed"), thread.crashed},
                  {QStringLiteral("current"), thread.current}};
    put(o, QStringLiteral("name"), thread.name);
    if (thread.stacktrace)
        o.insert(QStringLiteral("stacktrace"), stacktraceJson(*thread.stacktrace));
    return o;
}

QJsonObject exceptionJson(const CrashEvent::Exception& exception)
{
    QJsonObject o{{QStringLiteral("type"), exception.type}};
    put(o, QStringLiteral("value"), exception.value);
    put(o, QStringLiteral("module"), exception.module);
    // "handled" is fixed to false: whatever is put in `exceptions` is reported as having ended the
    // program.
    QJsonObject mechanism{{QStringLiteral("type"), exception.mechanism}, {QStringLiteral("handled"), false}};
    // Signal 11 with code 1 gives "meta": {"signal": {"number": 11, "code": 1}}. A code without a
    // signal is dropped, as it is looked at only in here.
    if (exception.signal) {
        QJsonObject signal{{QStringLiteral("number"), *exception.signal}};
        if (exception.signalCode)
            signal.insert(QStringLiteral("code"), *exception.signalCode);
        mechanism.insert(QStringLiteral("meta"), QJsonObject{{QStringLiteral("signal"), signal}});
    }
    // Inserted once complete: the object takes a copy, so later changes to `mechanism` wouldn't
    // reach it.
    o.insert(QStringLiteral("mechanism"), mechanism);
    if (exception.stacktrace)
        o.insert(QStringLiteral("stacktrace"), stacktraceJson(*exception.stacktrace));
    return o;
}

QJsonObject messageJson(const CrashEvent::Message& message)
{
    QJsonObject o{{QStringLiteral("formatted"), message.formatted}};
    put(o, QStringLiteral("message"), message.message);
    if (!message.params.isEmpty())
        o.insert(QStringLiteral("params"), QJsonArray::fromStringList(message.params));
    return o;
}

} // namespace

CrashEvent CrashEvent::make(const QString& level)
{
    CrashEvent event;
    // Id128 leaves out the braces and dashes of the usual UUID text, which gives the 32 digits the
    // field calls for.
    event.eventId = QUuid::createUuid().toString(QUuid::Id128);
    event.timestamp = QDateTime::currentDateTimeUtc();
    event.level = level;
    return event;
}

QJsonObject CrashEvent::toJson() const
{
    // These keys are written even when their value is empty; make() leaves the release empty, for
    // example. The conversion to UTC makes the time end in "Z"; a local time would be printed
    // without its offset.
    QJsonObject o{{QStringLiteral("event_id"), eventId},
                  {QStringLiteral("timestamp"), timestamp.toUTC().toString(Qt::ISODateWithMs)},
                  {QStringLiteral("platform"), QStringLiteral("native")},
                  {QStringLiteral("level"), level},
                  {QStringLiteral("release"), release}};
    put(o, QStringLiteral("server_name"), serverName);
    if (user)
        o.insert(QStringLiteral("user"), *user);
    if (request)
        o.insert(QStringLiteral("request"), *request);
    if (extra)
        o.insert(QStringLiteral("extra"), *extra);
    if (tags)
        o.insert(QStringLiteral("tags"), *tags);
    // Not an optional, unlike the objects above, so here empty means absent; the same goes for the
    // exception and thread lists below.
    if (!contexts.isEmpty())
        o.insert(QStringLiteral("contexts"), contexts);
    if (message)
        o.insert(QStringLiteral("logentry"), messageJson(*message));
    if (!exceptions.isEmpty()) {
        QJsonArray values;
        for (const auto& exception : exceptions)
            values.append(exceptionJson(exception));
        // The service expects the list wrapped in an object under "values", not as a bare array.
        o.insert(QStringLiteral("exception"), QJsonObject{{QStringLiteral("values"), values}});
    }
    if (!threads.isEmpty()) {
        QJsonArray values;
        for (const auto& thread : threads)
            values.append(threadJson(thread));
        o.insert(QStringLiteral("threads"), QJsonObject{{QStringLiteral("values"), values}});
    }
    // An unset list leaves "debug_meta" out, while a set but empty one gives an empty "images"
    // array.
    if (debugImages) {
        QJsonArray images;
        for (const auto& image : *debugImages) {
            // The size is cast because QJsonValue has no unsigned 64-bit form; the address avoids
            // this by being text.
            QJsonObject i{{QStringLiteral("type"), QStringLiteral("elf")},
                          {QStringLiteral("image_addr"), hex(image.imageAddr)},
                          {QStringLiteral("image_size"), qint64(image.imageSize)}};
            put(i, QStringLiteral("code_file"), image.codeFile);
            images.append(i);
        }
        o.insert(QStringLiteral("debug_meta"), QJsonObject{{QStringLiteral("images"), images}});
    }
    // Describes this client, whose version is separate from the program's release above.
    o.insert(QStringLiteral("sdk"), QJsonObject{{QStringLiteral("name"), QStringLiteral("varnfenn.crash")},
                                                {QStringLiteral("version"), QStringLiteral("1.0.0")}});
    return o;
}

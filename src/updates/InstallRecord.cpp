/*
 * Turns an install's record into compact JSON and back, and derives the new bundle's path in the
 * staging folder. InstallLedger stores the bytes and reads them again; parsing is strict, so a
 * damaged or incomplete record yields nothing instead of a half-filled one that Leftovers would
 * act on.
 */
#include "updates/InstallRecord.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

// Target /A/Foo.app with staging /A/s gives /A/s/Foo.app. Meaningful only once both fields are
// set.
QString InstallRecord::staged() const
{
    return staging + QLatin1Char('/') + QFileInfo(target).fileName();
}

QByteArray InstallRecord::toJson() const
{
    // These five are written even when empty, since fromJson refuses a record that lacks one of
    // them.
    QJsonObject object{{QStringLiteral("id"), id},
                       {QStringLiteral("work"), work},
                       {QStringLiteral("target"), target},
                       {QStringLiteral("staging"), staging},
                       {QStringLiteral("fresh"), fresh}};
    if (!from.isEmpty())
        object.insert(QStringLiteral("from"), from);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<InstallRecord> InstallRecord::fromJson(const QByteArray& bytes)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    for (const char* key : {"id", "work", "target", "staging", "fresh"}) {
        if (!object.value(QLatin1String(key)).isString())
            return std::nullopt;
    }
    InstallRecord record{object.value(QStringLiteral("id")).toString(),
                         object.value(QStringLiteral("work")).toString(),
                         object.value(QStringLiteral("target")).toString(),
                         object.value(QStringLiteral("staging")).toString(),
                         object.value(QStringLiteral("fresh")).toString()};
    // Only an install that goes back names where its copy came from.
    if (const QJsonValue from = object.value(QStringLiteral("from")); !from.isUndefined()) {
        if (!from.isString())
            return std::nullopt;
        record.from = from.toString();
    }
    // Only absolute places: a record is never read relative to where a run happens to be.
    for (const QString* path : {&record.work, &record.target, &record.staging, &record.from}) {
        // An empty path passes: that step wasn't reached, or no copy came from the Trash.
        if (!path->isEmpty() && !QFileInfo(*path).isAbsolute())
            return std::nullopt;
    }
    // A target without staging is fine, but staging without a target would leave staged() with no
    // file name.
    if (record.id.isEmpty() || (!record.staging.isEmpty() && record.target.isEmpty()))
        return std::nullopt;
    return record;
}

/*
 * Turns the model's values into the JSON pieces that the head-less runs put together. An absent
 * copy, release or text becomes an explicit null, so the keys are the same in each object of a
 * kind. QJsonObject keeps its keys sorted, so the order they are written in here doesn't show in
 * the printed document.
 */
#include "app/RunJson.h"

#include "catalogue/Fenn.h"
#include "catalogue/Project.h"
#include "fennkit/Release.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>

namespace RunJson {

QJsonValue installed(const std::optional<InstalledApp>& copy)
{
    if (!copy)
        return QJsonValue::Null;
    // A copy can be there without a version or build; text() makes those null one by one while the
    // path is still given.
    return QJsonObject{{QStringLiteral("version"), text(copy->version)},
                       {QStringLiteral("build"), text(copy->build)},
                       {QStringLiteral("path"), QDir::toNativeSeparators(copy->path)}};
}

QJsonValue release(const std::optional<Release>& release)
{
    if (!release)
        return QJsonValue::Null;
    // Sizes and system numbers go in as qint64, so QJsonValue takes them as integers.
    return QJsonObject{{QStringLiteral("version"), QString::fromStdString(release->version)},
                       {QStringLiteral("build"), QString::fromStdString(release->build)},
                       {QStringLiteral("size"), qint64(release->size)},
                       {QStringLiteral("minimumSystem"), qint64(release->minMacOS)},
                       {QStringLiteral("notes"), QString::fromStdString(release->notes)}};
}

QJsonObject project(const Project& project)
{
    // Stays an empty array, not null, for a project without links.
    QJsonArray links;
    for (const ProjectLink& link : project.links)
        links.append(QJsonObject{{QStringLiteral("app"), link.varn},
                                 {QStringLiteral("url"), link.url.toString(QUrl::FullyEncoded)}});
    return QJsonObject{{QStringLiteral("id"), project.id},
                       {QStringLiteral("name"), project.name},
                       {QStringLiteral("detail"), project.detail},
                       {QStringLiteral("modified"), project.modified},
                       {QStringLiteral("thumb"), project.hasThumb()},
                       {QStringLiteral("missing"), project.missing},
                       {QStringLiteral("links"), links}};
}

QJsonValue text(const std::optional<QString>& value)
{
    // Only an absent value becomes null; an empty string stays a string. Both branches name
    // QJsonValue to give the conditional one type.
    return value ? QJsonValue(*value) : QJsonValue(QJsonValue::Null);
}

QByteArray document(const QJsonObject& root)
{
    // Indented output ends in a line feed already.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace RunJson

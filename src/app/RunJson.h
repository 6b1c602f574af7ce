#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>

#include <optional>

struct InstalledApp;
struct Project;
struct Release;
struct Varn;

// The pieces the head-less runs' JSON documents share; their shapes are
// docs/varnfenn.schema.json. Absent values are null, never left out.
namespace RunJson {

// {"version", "build", "path"} of an installed copy, or null.
QJsonValue installed(const std::optional<InstalledApp>& copy);
// {"version", "build", "size", "minimumSystem", "notes"}, or null.
QJsonValue release(const std::optional<Release>& release);
// {"id", "name", "detail", "modified", "thumb", "missing", "links": [{"app", "url"}]}.
QJsonObject project(const Project& project);
// A text, or null.
QJsonValue text(const std::optional<QString>& value);
// The document as the runs print it: indented, ending in a line feed.
QByteArray document(const QJsonObject& root);

} // namespace RunJson

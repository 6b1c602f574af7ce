#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <optional>

// Info.plist files as the demo needs them: written from a map (strings,
// lists, nested maps), and read back to change a value.
namespace Plist {

// The XML property list of the map; empty when a value has no plist form.
QByteArray xml(const QVariantMap& map);

// The top-level string values of an XML or binary property list file.
std::optional<QVariantMap> readStrings(const QString& path);

// Rewrites the file with the top-level string values set (as XML).
bool setStrings(const QString& path, const QVariantMap& values);

} // namespace Plist

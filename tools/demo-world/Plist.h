#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

// Info.plist files as the demo writes them (through fennkit's PropertyList):
// made from a map (strings, lists, nested maps), and changed in place.
namespace Plist {

// The XML property list of the map; empty when a value has no plist form.
QByteArray xml(const QVariantMap& map);

// Rewrites the file with the top-level string values set (as XML).
bool setStrings(const QString& path, const QVariantMap& values);

} // namespace Plist

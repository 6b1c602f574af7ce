#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

// Writes small app bundles for tests: Contents/Info.plist (XML or binary) and
// an executable.
namespace BundleMaker {

enum class Format { Xml, Binary };

// Writes <folder>/<name>.app with the given Info.plist values (texts, numbers,
// lists, dictionaries). Returns the bundle's path.
QString make(const QString& folder, const QString& name, const QVariantMap& info, Format format = Format::Xml);

// The usual keys of a family app.
QVariantMap info(const QString& bundleID, const QString& version, const QString& build);

// The version the bundle's Info.plist gives, if it can be read.
std::optional<QString> versionAt(const QString& bundle);

} // namespace BundleMaker

#pragma once

#include "SampleApp.h"

#include "platform/Result.h"

#include <QString>
#include <QVariantMap>

#include <optional>

// Writes app bundles: Contents/Info.plist (XML or binary, through fennkit's
// PropertyList) and what a bundle carries. The one writer of bundles for the
// tests, the demo and the gallery.
namespace BundleMaker {

enum class Format { Xml, Binary };

// Writes <folder>/<name>.app with the given Info.plist values (texts, flags,
// numbers, lists, dictionaries) and an empty Contents/MacOS. Returns the
// bundle's path; empty when it could not be written.
QString make(const QString& folder, const QString& name, const QVariantMap& info, Format format = Format::Xml);

// The usual keys of a family app.
QVariantMap info(const QString& bundleID, const QString& version, const QString& build);

// A sample app's whole bundle: its Info.plist (identity, scheme, accent
// colour, minimum system), the program as Contents/MacOS/<executable>, and
// under Contents/Resources its quit delay, icon and stand-in media. Replaces
// what the folder held under that name. <folder>/<Name>.app; empty when it
// could not be written.
QString sample(const QString& folder, const SampleApp& app, const QString& program);

// Writes `bytes` incompressible bytes (the same for the same seed) to the
// file, its folder made: an archive's size and a download's progress then
// read like a real app's, and a transfer is long enough to break off midway.
bool writeNoise(const QString& path, qint64 bytes, quint32 seed);

// A copy of the bundle at `to`, replacing what was there (the folders above
// made as needed); symlinks are copied as symlinks.
Result<void> copy(const QString& bundle, const QString& to);

// The version the bundle's Info.plist gives, if it can be read.
std::optional<QString> versionAt(const QString& bundle);

// Rewrites the property list with the top-level texts set (as XML).
bool setStrings(const QString& plist, const QVariantMap& values);

} // namespace BundleMaker

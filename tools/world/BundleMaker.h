#pragma once

#include "SampleApp.h"

#include <QString>
#include <QVariantMap>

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

// Rewrites the property list with the top-level texts set (as XML).
bool setStrings(const QString& plist, const QVariantMap& values);

} // namespace BundleMaker

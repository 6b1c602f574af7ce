#pragma once

#include <QJsonObject>
#include <QString>

#include <cstdint>

// The release the install and expansion benchmarks work on: an app bundle
// shaped like a creative app (a few large binaries, many small resources),
// sealed, packed and its update list signed by the maker's own release tool.
// Every step throws when it fails.
namespace BenchRelease {

inline const QString appID = QStringLiteral("orvane");
inline const QString appName = QStringLiteral("Orvane");
inline const QString bundleID = QStringLiteral("com.varnfenn.Orvane");

// Writes <folder>/Orvane.app holding about `bytes` in `files` files; returns its path.
QString writeBundle(const QString& folder, const QString& version, const QString& build, std::uint64_t bytes,
                    int files);

// fenn-release seal, with the TEST-ONLY primary key.
void seal(const QString& bundle);
// fenn-release pack: writes the zip, returns the update list entry it printed.
QJsonObject pack(const QString& bundle, const QString& url, const QString& zip);
// Writes the update list with this one app and signs it (manifest.json.sig beside it).
void publish(const QString& manifest, const QJsonObject& entry);

// The TEST-ONLY keys and certificate authority of the local builds.
QString fixture(const QString& name);

} // namespace BenchRelease

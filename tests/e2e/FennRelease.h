#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// The maker's real release tool of this build (the test-world library's
// ReleaseRunner), for tests that seal, pack and sign a release themselves.
namespace FennRelease {

// A new key pair; the private half is written to the file.
bool keygen(const QString& keyFile);
bool seal(const QString& bundle, const QString& keyFile);
// Packs the bundle into the zip; the manifest entry it prints.
std::optional<QJsonObject> pack(const QString& bundle, const QString& url, int minMacOS, const QString& zip);
// Writes <manifest>.sig.
bool sign(const QString& manifest, const QString& keyFile);

// What the last failing run said, for test messages.
QString lastError();

} // namespace FennRelease

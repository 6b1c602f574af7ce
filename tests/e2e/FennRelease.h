#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's real release tool, run as a process: the tests seal, pack and
// sign exactly as the maker does.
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

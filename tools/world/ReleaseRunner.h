#pragma once

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// The maker's real release tool (fenn-release's own commands, run in this
// process): the tests, the demo and the gallery make keys, seal, pack and
// sign exactly as the maker does. In this process because a sanitizer build of
// the tool spent most of each run starting and checking its heap at exit,
// several times per test.
class ReleaseRunner {
public:

    // A new key pair; the private half is written to the file.
    bool keygen(const QString& keyFile);
    bool seal(const QString& bundle, const QString& keyFile);
    // Packs the bundle into the zip; the manifest entry it prints. Empty
    // notes leave them out.
    std::optional<QJsonObject> pack(const QString& bundle, const QString& url, int minMacOS, const QString& zip,
                                    const QString& notes = {});
    // Writes <manifest>.sig.
    bool sign(const QString& manifest, const QString& keyFile);

    // What the last failing run said.
    QString error() const { return m_error; }

private:
    std::optional<QByteArray> run(const QStringList& arguments);

    QString m_error;
};

#pragma once

#include "ReleaseRunner.h"
#include "SampleApp.h"

#include <QJsonObject>
#include <QProcessEnvironment>
#include <QString>
#include <QUrl>

#include <memory>

class ReservedPort;
class SiteProcess;

// The maker's site in a folder, as the tests, the demo and the gallery build
// it: sample releases made, sealed and packed with the real release tool, a
// manifest that lists them, signed with a TEST-ONLY key. Either served by
// fenn-site on a loopback port of its own (held from the start, so the address
// is known before the site runs and refuses connections until then), or
// written for a site served elsewhere at a given address (the demo's).
class MakerSite {
public:
    struct Tools {
        QString keyFile;       // seals the sample releases and signs the manifest
        QString sampleProgram; // the executable of every sample app's bundle
    };

    // root: the folder fenn-site serves; staging: where release bundles are made.
    // Its address: a loopback port reserved now, served by start().
    MakerSite(const QString& root, const QString& staging, const Tools& tools);
    // Its releases listed at the address; start() serves nothing.
    MakerSite(const QString& root, const QString& staging, const QUrl& base, const Tools& tools);
    ~MakerSite();
    MakerSite(const MakerSite&) = delete;
    MakerSite& operator=(const MakerSite&) = delete;

    // The site's address, the same before and after start().
    QUrl base() const { return m_base; }
    // Points the program's site (and crash reports) at this site's port.
    void pointProgramAt(QProcessEnvironment& environment) const;
    // Its host, as the program's messages name it.
    static QString host() { return QStringLiteral("localhost"); }

    // Starts over with an empty site and nothing listed.
    bool clear();
    // Makes, seals and packs a release of the app into releases/; the next
    // manifest lists it under the id.
    bool publish(const QString& id, const SampleApp& app) { return publish(id, app, app.minMacOS); }
    bool publish(const QString& id, const SampleApp& app, int minMacOS);
    // Puts a release made elsewhere on the site, under its own file name,
    // with its manifest entry, its address moved onto this site.
    bool publish(const QString& id, const QString& zip, const QJsonObject& entry);
    // A copy of the bundle at a newer version (newerVersion, the build one
    // higher), sealed and packed, listed under the id.
    bool publishNewer(const QString& id, const QString& bundle, const QString& notes);
    // Lists an entry as given (for releases that are not on the site).
    void list(const QString& id, const QJsonObject& entry) { m_apps.insert(id, entry); }
    QJsonObject entry(const QString& id) const { return m_apps.value(id).toObject(); }
    // Writes updates/manifest.json and, signed with the key (the site's own
    // when none is given), its .sig.
    bool writeManifest(const QString& issued, const QString& keyFile = {});

    QString path(const QString& sitePath) const { return m_root + sitePath; }

    // Serves the folder at base(); false (see error()) when it didn't start
    // or the site has no port of its own.
    bool start();
    // How many requests the site answered for paths that start with the prefix.
    int requests(const QString& pathPrefix) const;

    // What went wrong last.
    QString error() const { return m_error; }

    // 1.0.0 → 1.1.0: a version the running copy sees as newer.
    static QString newerVersion(const QString& version);

private:
    bool sealAndPack(const QString& id, const QString& bundle, const QString& version, int minMacOS,
                     const QString& notes);

    std::unique_ptr<ReservedPort> m_port;
    QUrl m_base;
    QString m_root;
    QString m_staging;
    ReleaseRunner m_tool;
    QString m_keyFile;
    QString m_sampleProgram;
    QJsonObject m_apps;
    std::unique_ptr<SiteProcess> m_site;
    QString m_error;
};

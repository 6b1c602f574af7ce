#pragma once

#include "ReservedPort.h"
#include "SampleApp.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>

class SiteProcess;

// The maker's site as the tests build it: sample releases sealed and packed
// with the real release tool, a manifest signed with a TEST-ONLY key, served
// by fenn-site on a loopback port of its own. The port is held from the start,
// so the address is known before the site runs and refuses connections until
// then; varnfenn is told it through the environment.
class UpdateSite {
public:
    // root: the folder fenn-site serves; staging: where release bundles are made.
    UpdateSite(const QString& root, const QString& staging);
    ~UpdateSite();
    UpdateSite(const UpdateSite&) = delete;
    UpdateSite& operator=(const UpdateSite&) = delete;

    // The site's address, the same before and after start().
    QUrl base() const { return m_port.url(); }
    // Points the program's site (and crash reports) at this site.
    void pointProgramAt(QProcessEnvironment& environment) const { m_port.pointProgramAt(environment); }
    // Its host, as the program's messages name it.
    static QString host() { return QStringLiteral("localhost"); }
    // The TEST-ONLY key whose public half this build trusts.
    static QString primaryKey();

    // Makes, seals and packs a release of the app into releases/; the next
    // manifest lists it under the id.
    bool publish(const QString& id, const SampleApp& app, int minMacOS = 14);
    // Puts a release made elsewhere on the site, under its own file name,
    // with its manifest entry, its address moved onto this site.
    bool publish(const QString& id, const QString& zip, const QJsonObject& entry);
    // Lists an entry as given (for releases that are not on the site).
    void list(const QString& id, const QJsonObject& entry) { m_apps.insert(id, entry); }
    QJsonObject entry(const QString& id) const { return m_apps.value(id).toObject(); }
    // Writes updates/manifest.json and, signed with the key, its .sig.
    bool writeManifest(const QString& issued, const QString& keyFile = primaryKey());

    QString path(const QString& sitePath) const { return m_root + sitePath; }

    bool start();
    // How many requests the site answered for paths that start with the prefix.
    int requests(const QString& pathPrefix) const;

    // What went wrong last, for test messages.
    QString error() const { return m_error; }

private:
    ReservedPort m_port;
    QString m_root;
    QString m_staging;
    QJsonObject m_apps;
    std::unique_ptr<SiteProcess> m_site;
    QString m_error;
};

#pragma once

#include "SampleApp.h"

#include <QJsonObject>
#include <QString>
#include <QUrl>

#include <memory>

class SiteProcess;

// The maker's site as the tests build it: sample releases sealed and packed
// with the real release tool, a manifest signed with a TEST-ONLY key, served
// by fenn-site at the address this build trusts.
class UpdateSite {
public:
    // root: the folder fenn-site serves; staging: where release bundles are made.
    UpdateSite(const QString& root, const QString& staging);
    ~UpdateSite();
    UpdateSite(const UpdateSite&) = delete;
    UpdateSite& operator=(const UpdateSite&) = delete;

    // The address this build of varnfenn trusts.
    static QUrl base();
    // The TEST-ONLY key whose public half this build trusts.
    static QString primaryKey();

    // Makes, seals and packs a release of the app into releases/; the next
    // manifest lists it under the id.
    bool publish(const QString& id, const SampleApp& app, int minMacOS = 14);
    // Puts a release made elsewhere on the site, under its own file name,
    // with its manifest entry.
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
    QString m_root;
    QString m_staging;
    QJsonObject m_apps;
    std::unique_ptr<SiteProcess> m_site;
    QString m_error;
};

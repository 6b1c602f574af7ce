#pragma once

#include "DemoApp.h"
#include "FennRelease.h"

#include <QJsonObject>
#include <QList>
#include <QString>

// The maker's site of the demo: each release made, sealed and packed as the
// maker would, a manifest listing them, issued now and signed.
class DemoSite {
public:
    // root: the folder fenn-site serves; staging: where release bundles are made.
    DemoSite(QString root, QString staging, QString baseURL, FennRelease& tool);

    // Starts over with an empty site.
    bool clear();
    // A sample app's release, listed under its id.
    bool publish(const DemoApp& app);
    // A copy of the Varn Fenn bundle at a newer version, listed as "varnfenn".
    bool publishVarnFenn(const QString& bundle);
    // Writes updates/manifest.json and its signature.
    bool writeManifest(const QString& issued);

    QString error() const { return m_error; }

    // 1.0.0 → 1.1.0: a version the running copy sees as newer.
    static QString newerVersion(const QString& version);

private:
    bool sealAndPack(const QString& id, const QString& bundle, const QString& zipName, int minMacOS,
                     const QString& notes);

    QString m_root;
    QString m_staging;
    QString m_baseURL;
    FennRelease& m_tool;
    QJsonObject m_apps;
    QString m_error;
};

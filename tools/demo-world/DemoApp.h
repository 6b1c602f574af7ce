#pragma once

#include <QString>

// One app of the family as the demo plays it: its identity, and one version.
struct DemoApp {
    QString id;       // the catalogue's id: orvane
    QString name;     // Orvane → Orvane.app
    QString bundleID; // the local build's current identifier
    QString scheme;   // its URL scheme
    QString accent;   // "#RRGGBB"
    QString version;  // CFBundleShortVersionString
    QString build;    // CFBundleVersion
    int minMacOS = 14;
    QString notes;
    int megabytes = 0; // weight of the bundle's stand-in media

    QString executable() const { return name.toLower(); }
    QString bundleName() const { return name + QStringLiteral(".app"); }
    DemoApp at(const QString& otherVersion, const QString& otherBuild) const
    {
        DemoApp copy = *this;
        copy.version = otherVersion;
        copy.build = otherBuild;
        return copy;
    }
};

#pragma once

#include <QString>

#include <optional>

// A stand-in for one app of the family, as the end-to-end tests, the demo and
// the gallery make it: its bundle's identity, what its release says, and what
// the bundle carries besides the program.
struct SampleApp {
    QString name;                    // Kestrum → Kestrum.app
    QString bundleID;
    std::optional<QString> version; // CFBundleShortVersionString; nothing leaves the key out
    QString build;                   // CFBundleVersion
    double quitDelay = 0;            // seconds between SIGTERM and the exit (the tests' quit-later program)
    int minMacOS = 14;               // LSMinimumSystemVersion, and the release's minMacOS
    QString notes = {};              // the release's notes; empty: none
    QString scheme = {};             // its URL scheme; empty: none
    QString accent = {};             // "#RRGGBB" (the demo's sample-app program draws with it); empty: none
    QString icon = {};               // a PNG copied in as the bundle's icon; empty: none
    int megabytes = 0;               // weight of incompressible stand-in media

    QString bundleName() const { return name + QStringLiteral(".app"); }
    QString executable() const { return name.toLower(); }
    QString executableIn(const QString& bundle) const { return bundle + QStringLiteral("/Contents/MacOS/") + executable(); }
    // The same app at another version.
    SampleApp at(const QString& otherVersion, const QString& otherBuild) const
    {
        SampleApp copy = *this;
        copy.version = otherVersion;
        copy.build = otherBuild;
        return copy;
    }
};

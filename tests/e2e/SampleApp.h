#pragma once

#include <QString>

#include <optional>

// A stand-in for one app of the family: its bundle's identity, and how long
// it takes to quit once asked.
struct SampleApp {
    QString name;                    // Kestrum → Kestrum.app
    QString bundleID;
    std::optional<QString> version; // CFBundleShortVersionString; nothing leaves the key out
    QString build;                   // CFBundleVersion
    double quitDelay = 0;            // seconds between SIGTERM and the exit

    QString bundleName() const { return name + QStringLiteral(".app"); }
    QString executable() const { return name.toLower(); }
    QString executableIn(const QString& bundle) const { return bundle + QStringLiteral("/Contents/MacOS/") + executable(); }
};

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

// The releases the end-to-end tests publish and install, and the update
// list's stamp they sign it with.
namespace Samples {
inline const QString issued = QStringLiteral("2026-03-01T09:00:00Z");
inline const SampleApp orvane21{QStringLiteral("Orvane"), QStringLiteral("com.varnfenn.Orvane"), QStringLiteral("2.1"),
                                QStringLiteral("210")};
inline const SampleApp kestrum14{QStringLiteral("Kestrum"), QStringLiteral("com.varnfenn.Kestrum"),
                                 QStringLiteral("1.4"), QStringLiteral("140")};
inline const SampleApp kestrum20{QStringLiteral("Kestrum"), QStringLiteral("com.varnfenn.Kestrum"),
                                 QStringLiteral("2.0"), QStringLiteral("200")};
} // namespace Samples

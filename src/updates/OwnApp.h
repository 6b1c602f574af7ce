#pragma once

#include <QString>

#include <optional>

// This program's own bundle, for its self-update.
struct OwnApp {
    // Its identifier in the update list, its job and the command line.
    static inline const QString id = QStringLiteral("varnfenn");
    static inline const QString name = QStringLiteral("Varn Fenn");

    QString bundleID;                    // empty when it has none
    std::optional<QString> bundlePath;   // nothing outside a bundle
    std::optional<QString> version;      // CFBundleShortVersionString
    std::optional<QString> build;        // CFBundleVersion
};

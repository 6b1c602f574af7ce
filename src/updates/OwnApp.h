#pragma once

#include <QString>

#include <optional>

// This program's own bundle, for its self-update.
struct OwnApp {
    QString bundleID;                    // empty when it has none
    std::optional<QString> bundlePath;   // nothing outside a bundle
    std::optional<QString> version;      // CFBundleShortVersionString
    std::optional<QString> build;        // CFBundleVersion
};

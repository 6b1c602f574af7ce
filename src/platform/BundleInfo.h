#pragma once

#include "fennkit/PlistValue.h"

#include <QString>
#include <QStringList>

#include <optional>

// The information dictionary of an app bundle: "Contents/Info.plist", XML or
// binary, read by fennkit's PropertyList (the one reader of the program and
// the maker's tools).
class BundleInfo {
public:
    // Nothing when the file is missing, unreadable or not a dictionary.
    static std::optional<BundleInfo> read(const QString& bundlePath);
    static std::optional<BundleInfo> fromData(const QByteArray& plist);

    // The value under the key when it is a text; any other type reads as nothing.
    std::optional<QString> string(const QString& key) const;

    std::optional<QString> identifier() const { return string(QStringLiteral("CFBundleIdentifier")); }
    std::optional<QString> version() const { return string(QStringLiteral("CFBundleShortVersionString")); }
    std::optional<QString> build() const { return string(QStringLiteral("CFBundleVersion")); }
    // The raw name; AppBundle::executable says whether it is one to start.
    std::optional<QString> executable() const { return string(QStringLiteral("CFBundleExecutable")); }

    // The URL schemes that the bundle declares under CFBundleURLTypes.
    QStringList urlSchemes() const;

    const PlistValue& values() const { return m_values; }

    static QString plistPath(const QString& bundlePath);

private:
    explicit BundleInfo(PlistValue values) : m_values(std::move(values)) {}
    PlistValue m_values;
};

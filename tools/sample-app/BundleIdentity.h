#pragma once

#include <QColor>
#include <QString>

// Who this copy of the program is, read from the Info.plist of the bundle
// around its executable (…/X.app/Contents/MacOS/<exe>).
struct BundleIdentity {
    QString bundlePath;
    QString identifier;
    QString name;
    QString version; // CFBundleShortVersionString
    QString build;   // CFBundleVersion
    QString scheme;  // the first of CFBundleURLTypes
    QString iconPath; // the file CFBundleIconFile names in Contents/Resources
    QColor accent;   // SampleAccentColor, "#RRGGBB"

    // The bundle of the executable; a plain grey "Sample" outside a bundle.
    static BundleIdentity ofExecutable(const QString& executablePath);
};

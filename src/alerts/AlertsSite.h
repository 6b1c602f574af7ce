#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

// The maker's site as the alerts client sees it: build settings, passed as a
// value so tests can point it at a local site.
struct AlertsSite {
    QUrl baseURL;                   // https://host[:port], no trailing slash needed
    QString host;                   // the only host a redirect may lead to
    QByteArray extraCA;             // PEM, trusted besides the system's roots (test builds only)

    // The base address followed by `path` ("/api/alerts/send", "/alerts?d=…").
    QUrl at(const QString& path) const;

    bool operator==(const AlertsSite&) const = default;
};

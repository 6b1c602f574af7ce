#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

// The maker's site and the trust placed in it: build settings, as values, so
// tests can point every client at a local site.
struct Site {
    QUrl baseURL;                        // https://host[:port], no trailing slash needed
    QString host;                        // the only host a request or a redirect may reach
    std::vector<std::string> keys;       // trusted Ed25519 public keys, Base64, in order of preference
    QByteArray extraCA;                  // PEM, trusted besides the system's roots; alone on loopback (test builds only)

    // The base address followed by `path` ("/api/alerts/send", "/alerts?d=…").
    QUrl at(const QString& path) const;

    bool operator==(const Site&) const = default;
};

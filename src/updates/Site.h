#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <string>
#include <vector>

// The maker's site and the trust placed in it: build settings, as values.
struct Site {
    QUrl baseURL;                        // https://host[:port]
    QString host;                        // the site's host name
    std::vector<std::string> keys;       // trusted Ed25519 public keys, Base64, in order of preference
    QByteArray extraCA;                  // PEM, trusted besides the system's roots (test builds only)
};

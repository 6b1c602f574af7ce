#pragma once

#include <QByteArray>
#include <QString>

// A phone-alerts token and the token file's text, as the window's and the
// sheet's tests write them.
namespace TokenFile {

inline const QString token = QStringLiteral("k3v9q0x7m2p8r4t6w1y5z0a9b8c7d6e5");

// The token file's text. (No raw string literals here: moc misreads them.)
inline QByteArray tokenText(const QString& value)
{
    return "{\"token\":\"" + value.toUtf8() + "\"}";
}

} // namespace TokenFile

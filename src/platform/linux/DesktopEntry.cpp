/*
 * Builds the path of an identifier's desktop entry, and reads the bundle location back from one
 * with a bounded line scan.
 */
#include "platform/linux/DesktopEntry.h"

#include <QFile>

namespace DesktopEntry {

QString path(const QString& appSupport, const QString& bundleID)
{
    return appSupport + QStringLiteral("/applications/") + bundleID + QStringLiteral(".desktop");
}

QString bundleOf(const QString& entryPath)
{
    QFile file(entryPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Desktop entries are tiny; a reader that stops at the first group is enough.
    bool inMainGroup = false;
    // With the "=" included, a longer key that starts the same can't match.
    const QByteArray key = QByteArray(bundleKey.data(), bundleKey.size()) + '=';
    // A line over 64 KiB arrives in pieces, each counted towards the 1000.
    for (int lines = 0; lines < 1000 && !file.atEnd(); ++lines) {
        const QByteArray line = file.readLine(64 * 1024).trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (inMainGroup && line.startsWith(key))
            return QString::fromUtf8(line.mid(key.size()));
    }
    return {};
}

} // namespace DesktopEntry

/*
 * Resolves symlinks in the executable's path, then climbs by folder name through MacOS and
 * Contents to a folder ending in ".app", whose absolute path it returns.
 */
#include "platform/OwnBundle.h"

#include <QDir>
#include <QFileInfo>

namespace OwnBundle {

std::optional<QString> containing(const QString& executablePath)
{
    const QString path = QFileInfo(executablePath).canonicalFilePath();
    const QDir macos = QFileInfo(path).dir();
    // The canonical path is empty when the executable doesn't exist.
    if (path.isEmpty() || macos.dirName() != QStringLiteral("MacOS"))
        return std::nullopt;
    QDir contents = macos;
    if (!contents.cdUp() || contents.dirName() != QStringLiteral("Contents"))
        return std::nullopt;
    QDir bundle = contents;
    if (!bundle.cdUp() || !bundle.dirName().endsWith(QStringLiteral(".app")))
        return std::nullopt;
    return bundle.absolutePath();
}

} // namespace OwnBundle

/*
 * Works out paths inside an app bundle, and the bundle from a path inside it. A name from
 * Info.plist is joined to a folder only after isPlainName accepts it, so it cannot lead out
 * through a slash or "..". holding goes by the path's text alone, so ofExecutable resolves the
 * path on disk first.
 */
#include "platform/AppBundle.h"

#include "platform/BundleInfo.h"

#include <QFileInfo>

namespace AppBundle {

bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QChar(0))
        && name != QStringLiteral(".") && name != QStringLiteral("..");
}

std::optional<QString> holding(const QString& file)
{
    if (!file.startsWith(QLatin1Char('/')))
        return std::nullopt;
    const QString macOS = QFileInfo(file).path();
    const QString contents = QFileInfo(macOS).path();
    const QString bundle = QFileInfo(contents).path();
    // "/Apps/X.app/Contents/MacOS/x" gives "/Apps/X.app". The size test refuses a folder called
    // just ".app", which has 4 characters.
    if (QFileInfo(macOS).fileName() != QStringLiteral("MacOS")
        || QFileInfo(contents).fileName() != QStringLiteral("Contents")
        || !bundle.endsWith(QStringLiteral(".app")) || QFileInfo(bundle).fileName().size() <= 4)
        return std::nullopt;
    return bundle;
}

std::optional<QString> ofExecutable(const QString& executablePath)
{
    const QString path = QFileInfo(executablePath).canonicalFilePath();
    // Qt gives an empty canonical path for a file that doesn't exist.
    if (path.isEmpty())
        return std::nullopt;
    return holding(path);
}

std::optional<QString> executable(const QString& bundlePath, const BundleInfo& info)
{
    const QString name = info.executable().value_or(QString());
    if (!isPlainName(name))
        return std::nullopt;
    return bundlePath + QStringLiteral("/Contents/MacOS/") + name;
}

std::optional<QString> icon(const QString& bundlePath, const BundleInfo& info)
{
    const QString name = info.string(QStringLiteral("CFBundleIconFile")).value_or(QString());
    if (!isPlainName(name))
        return std::nullopt;
    const QString resources = bundlePath + QStringLiteral("/Contents/Resources/");
    for (const QString& candidate : {name, name + QStringLiteral(".png")}) {
        if (QFileInfo(resources + candidate).isFile())
            return resources + candidate;
    }
    return std::nullopt;
}

} // namespace AppBundle

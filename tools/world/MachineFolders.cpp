/*
 * Derives a machine's folders from one root by plain joining, so nothing lies outside it.
 */
#include "MachineFolders.h"

#include <QDir>
#include <QFile>

namespace MachineFolders {

Places places(const QString& root)
{
    const Places places{.home = root + QStringLiteral("/home"),
                        .applications = root + QStringLiteral("/Applications"),
                        .appSupport = root + QStringLiteral("/home/.local/share"),
                        .temp = root + QStringLiteral("/tmp"),
                        .cache = root + QStringLiteral("/home/.cache")};
    // Application support and cache are only named; whoever writes there makes them.
    for (const QString& folder : {places.home, places.applications, places.temp})
        QDir().mkpath(folder);
    return places;
}

bool makePrivate(const QString& folder)
{
    // mkpath() also succeeds for a folder that exists, so its permissions are tightened too.
    return QDir().mkpath(folder) && QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace MachineFolders

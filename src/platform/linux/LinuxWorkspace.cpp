/*
 * Finds app bundles by identifier, loads their icons and launches them. A lookup takes the bundle
 * named by the desktop entry first, then scans the two application folders, so the registered one
 * leads the list. Icon and launch each read the bundle's info afresh and give a null image or
 * false without it.
 */
#include "platform/linux/LinuxWorkspace.h"

#include "platform/AppBundle.h"
#include "platform/BundleInfo.h"
#include "platform/Detached.h"
#include "platform/linux/DesktopEntry.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QImageReader>

namespace {

// Deep enough for "Applications/Studio/Tools/X.app"; stops a runaway scan of a
// huge or cyclic tree.
constexpr int maxFolderDepth = 4;

bool isBundleOf(const QString& path, const QString& bundleID)
{
    const auto info = BundleInfo::read(path);
    return info && info->identifier() == bundleID;
}

void findBundles(const QString& folder, const QString& bundleID, int depth, QStringList& found)
{
    const QDir dir(folder);
    const QFileInfoList entries = dir.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
    for (const QFileInfo& entry : entries) {
        // A link back to a parent folder would otherwise repeat the scan down to the depth limit.
        if (entry.isSymLink())
            continue;
        // Bundles are not descended into, whether or not the identifier matches, so an app nested
        // inside another isn't listed.
        if (entry.fileName().endsWith(QStringLiteral(".app"))) {
            if (isBundleOf(entry.absoluteFilePath(), bundleID))
                found.append(entry.absoluteFilePath());
        } else if (depth < maxFolderDepth) {
            // The root is depth 0, so "a/b/c/d/X.app" below it is found and "a/b/c/d/e/X.app" is
            // not.
            findBundles(entry.absoluteFilePath(), bundleID, depth + 1, found);
        }
    }
}

} // namespace

QStringList LinuxWorkspace::applications(const QString& bundleID) const
{
    QStringList found;
    const QString registered = DesktopEntry::bundleOf(DesktopEntry::path(m_places.appSupport, bundleID));
    // The entry can outlive its bundle, so the folder and identifier are checked again.
    if (!registered.isEmpty() && QFileInfo(registered).isDir() && isBundleOf(registered, bundleID))
        found.append(QDir::cleanPath(registered));

    QStringList inFolders;
    findBundles(m_places.applications, bundleID, 0, inFolders);
    findBundles(m_places.homeApplications(), bundleID, 0, inFolders);
    for (const QString& path : inFolders) {
        // Paths are compared as text, which is why the registered one was cleaned first.
        if (!found.contains(path))
            found.append(path);
    }
    return found;
}

QImage LinuxWorkspace::icon(const QString& bundlePath) const
{
    const auto info = BundleInfo::read(bundlePath);
    if (!info)
        return {};
    const auto path = AppBundle::icon(bundlePath, *info);
    return path ? QImageReader(*path).read() : QImage();
}

bool LinuxWorkspace::open(const QString& bundlePath, const std::optional<QUrl>& url) const
{
    const auto info = BundleInfo::read(bundlePath);
    const auto executable = info ? AppBundle::executable(bundlePath, *info) : std::nullopt;
    if (!executable)
        return false;
    QStringList arguments;
    if (url)
        arguments.append(url->toString(QUrl::FullyEncoded));
    return Detached::start(*executable, arguments, QDir::homePath());
}

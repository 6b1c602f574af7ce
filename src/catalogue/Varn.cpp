/*
 * Finds the installed copy of a family app and reads details from it. Everything rests on url(),
 * which filters and ranks the locations the workspace reports; info() and icon() call it again
 * each time and keep no result, so an app installed or removed between two calls is noticed. The
 * catalogue itself is plain data, built anew by all() from the identifiers handed in.
 */
#include "catalogue/Varn.h"

#include "platform/BundleInfo.h"
#include "platform/Workspace.h"

#include <QHashFunctions>

namespace {

// The macOS Trash, and the freedesktop Trash of the home folder and of other drives.
bool inTrash(const QString& location)
{
    // Plain substring tests on the whole path. The slashes matter: a folder named just "Trash"
    // passes, while "/media/disk/.Trash-1000/files/X.app" is caught by the second test.
    return location.contains(QStringLiteral("/.Trash/")) || location.contains(QStringLiteral("/.Trash-"))
        || location.contains(QStringLiteral("/Trash/files/"));
}

} // namespace

QList<Varn> Varn::all(const FamilyBundleIDs& ids)
{
    // Aggregate initialisation: the values must follow the order in which the struct declares its
    // fields.
    return {
        {QStringLiteral("orvane"), QStringLiteral("Orvane"), QStringLiteral("DJ sets, cut on the beat."),
         ids.orvane, 0xB9EE79, 14},
        {QStringLiteral("kestrum"), QStringLiteral("Kestrum"), QStringLiteral("Every drop, a finished clip."),
         ids.kestrum, 0xF0564A, 14},
        {QStringLiteral("lunavo"), QStringLiteral("Lunavo"), QStringLiteral("Podcasts, cut by who's talking."),
         ids.lunavo, 0x5B9BFF, 26},
    };
}

std::optional<Varn> Varn::named(const QList<Varn>& catalogue, const QString& id)
{
    for (const Varn& varn : catalogue) {
        if (varn.id == id)
            return varn;
    }
    return std::nullopt;
}

std::optional<QString> Varn::url(const Workspace& workspace) const
{
    const Places& places = workspace.places();
    // The closing slash keeps a neighbour out: with "/Applications/" as the prefix, "/Applications
    // Old/X.app" doesn't match.
    const QString system = places.applications + QLatin1Char('/');
    const QString personal = places.homeApplications() + QLatin1Char('/');

    QStringList candidates;
    for (const QString& bundleID : bundleIDs) {
        for (const QString& location : workspace.applications(bundleID)) {
            // A bundle another user put where this one looks (a system folder
            // others can write) is theirs to run, not this user's copy.
            if (!inTrash(location) && !Places::ownedByAnotherUser(location))
                candidates.append(location);
        }
    }
    // Place beats identifier: a legacy copy in an Applications folder wins over a current one in
    // Downloads. Neither of the two folders outranks the other; among matches the candidates'
    // order decides, so current identifiers come first.
    for (const QString& location : candidates) {
        if (location.startsWith(system) || location.startsWith(personal))
            return location;
    }
    if (!candidates.isEmpty())
        return candidates.first();
    return std::nullopt;
}

std::optional<QString> Varn::info(const Workspace& workspace, const QString& key) const
{
    const auto location = url(workspace);
    if (!location)
        return std::nullopt;
    const auto info = BundleInfo::read(*location);
    return info ? info->string(key) : std::nullopt;
}

QImage Varn::icon(const Workspace& workspace, const QString& resourcesFolder) const
{
    if (const auto location = url(workspace)) {
        const QImage installed = workspace.icon(*location);
        if (!installed.isNull())
            return installed;
    }
    // Also reached when the app is installed but its icon came back null. A missing or unreadable
    // file leaves the QImage null.
    QImage fallback(resourcesFolder + QStringLiteral("/apps/") + id + QStringLiteral(".png"));
    return fallback;
}

// Covers the fields that the defaulted operator== compares, so equal entries hash alike.
size_t qHash(const Varn& varn, size_t seed)
{
    return qHashMulti(seed, varn.id, varn.name, varn.line, varn.bundleIDs.size(), varn.bundleIDs, varn.color,
                      varn.minMacOS);
}

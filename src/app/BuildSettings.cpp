/*
 * Turns the compile-time constants of Settings into the values the rest of the program takes:
 * bundle identifiers, folders, site address and keys, crash-report address and system version.
 * Where Settings::devOverrides is true, environment variables are read afresh at each call and may
 * replace a built-in value; where it is false, those branches never run. Apart from the flag that
 * keeps one warning from repeating, nothing is remembered between calls.
 */
#include "app/BuildSettings.h"

#include "updates/Updater.h"

#include "Settings.h"

#include <QtGlobal>

#include <cstdio>
#include <optional>
#include <utility>

namespace BuildSettings {

namespace {

QStringList strings(const std::array<const char*, 2>& values)
{
    QStringList list;
    for (const char* value : values)
        list.append(QString::fromUtf8(value));
    return list;
}

// The site a demo or a test serves on a port of its own: https://host[:port],
// nothing more. Anything else is said once and the built address stands.
std::optional<QUrl> givenSite()
{
    const QString text = qEnvironmentVariable("VARNFENN_SITE");
    if (text.isEmpty())
        return std::nullopt;
    const QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.scheme() == QLatin1String("https") && !url.host().isEmpty() && url.userInfo().isEmpty()
        && (url.path().isEmpty() || url.path() == QLatin1String("/")) && !url.hasQuery() && !url.hasFragment())
        return url.adjusted(QUrl::StripTrailingSlash);
    // site() may be called many times in one process; exchange() returns the old value, so only
    // the first refusal prints.
    static bool said = false;
    if (!std::exchange(said, true))
        std::fprintf(stderr, "varnfenn: VARNFENN_SITE is not https://host[:port]; using %s\n", Settings::siteBaseURL);
    return std::nullopt;
}

} // namespace

FamilyBundleIDs familyBundleIDs()
{
    // Passed by position: the order must match the members of FamilyBundleIDs.
    return {strings(Settings::orvaneBundleIDs), strings(Settings::kestrumBundleIDs),
            strings(Settings::lunavoBundleIDs)};
}

QList<Varn> catalogue()
{
    return Varn::all(familyBundleIDs());
}

Places places()
{
    Places places = Places::system();
    if constexpr (Settings::devOverrides) {
        const QString applications = qEnvironmentVariable("VARNFENN_SYSTEM_APPLICATIONS");
        if (!applications.isEmpty())
            places.applications = applications;
        // Unlike the folder above, this is assigned even when the variable is unset, and is then
        // empty.
        places.runningAppsWithin = qEnvironmentVariable("VARNFENN_RUNNING_APPS_WITHIN");
    }
    return places;
}

Site site()
{
    Site site{
        .baseURL = QUrl(QString::fromUtf8(Settings::siteBaseURL)),
        .host = QString::fromUtf8(Settings::siteHost),
        .keys = {Settings::publicKey, Settings::backupKey},
        .extraCA = QByteArray(Settings::extraCA),
    };
    if constexpr (Settings::devOverrides) {
        if (const auto given = givenSite()) {
            site.baseURL = *given;
            site.host = given->host();
        }
    }
    return site;
}

QByteArray crashReportDSN()
{
    if constexpr (Settings::devOverrides) {
        const QByteArray given = qgetenv("VARNFENN_CRASH_DSN");
        // An empty variable counts as unset, so it can't blank the built-in value.
        if (!given.isEmpty())
            return given;
    }
    return QByteArray(Settings::crashReportDSN);
}

int systemMajor()
{
    // Linux has no macOS version; it reports the one its builds are made for.
    constexpr int compatible = 26;
    if constexpr (Settings::devOverrides) {
        const QString version = qEnvironmentVariable("VARNFENN_SYSTEM_VERSION");
        bool ok = false;
        // Only the part before the first dot counts: "15.3" gives 15. Unset, "abc" and "0.9" all
        // fall through to the built-in number.
        const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (ok && major > 0)
            return major;
    }
    return compatible;
}

} // namespace BuildSettings

#include "app/BuildSettings.h"

#include "updates/Updater.h"

#include "Settings.h"

#include <QtGlobal>

namespace BuildSettings {

namespace {

QStringList strings(const std::array<const char*, 2>& values)
{
    QStringList list;
    for (const char* value : values)
        list.append(QString::fromUtf8(value));
    return list;
}

} // namespace

FamilyBundleIDs familyBundleIDs()
{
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
    }
    return places;
}

Site site()
{
    const QUrl base(QString::fromUtf8(Settings::siteBaseURL));
    return {
        .baseURL = base,
        .host = QString::fromUtf8(Settings::siteHost),
        .keys = {Settings::publicKey, Settings::backupKey},
        .extraCA = QByteArray(Settings::extraCA),
    };
}

int systemMajor()
{
    // Linux has no macOS version; it reports the one its builds are made for.
    constexpr int compatible = 26;
    if constexpr (Settings::devOverrides) {
        const QString version = qEnvironmentVariable("VARNFENN_SYSTEM_VERSION");
        bool ok = false;
        const int major = version.section(QLatin1Char('.'), 0, 0).toInt(&ok);
        if (ok && major > 0)
            return major;
    }
    return compatible;
}

} // namespace BuildSettings

#include "app/BuildSettings.h"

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

} // namespace BuildSettings

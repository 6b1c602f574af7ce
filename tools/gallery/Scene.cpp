/*
 * Builds a self-contained machine in a temporary folder and hands out app cards that show its
 * state. The constructor wires the platform, preferences, updater and app list together; install,
 * check and job then change that state, and card builds a widget over it. Callers set the state up
 * first and ask for the card last.
 */
#include "Scene.h"

#include "BundleMaker.h"
#include "MachineFolders.h"
#include "MakerSite.h"
#include "SiteProcess.h"

#include "updates/JobBoard.h"

#include <QFile>

#include <QCoroTask>

namespace {

std::unique_ptr<Updater> updaterFor(Scene& scene, const MakerSite& site, int systemMajor)
{
    return std::make_unique<Updater>(Updater::Setup{
        .site = {.baseURL = site.base(), .host = MakerSite::host(), .keys = Scene::trustedKeys(),
                 .extraCA = SiteProcess::tlsPem(QStringLiteral("ca.pem"))},
        .platform = scene.platform.platform(),
        .own = {},
        .systemMajor = systemMajor,
        .preferences = &scene.preferences,
        .timing = {},
        .relaunch = [](const QString&) {},
        .startChecking = false,
    });
}

} // namespace

// Members are built in the order the header declares them. updaterFor reads platform and
// preferences from the half-built scene, so both must stay declared before updater, and dir before
// everything that uses its path.
Scene::Scene(const MakerSite& site, int systemMajor)
    : places(MachineFolders::places(dir.path()))
    , platform(places, trustedKeys())
    , preferences(dir.path() + QStringLiteral("/preferences.ini"), QSettings::IniFormat)
    , updater(updaterFor(*this, site, systemMajor))
    , fenn(catalogue(), platform.workspace())
{
}

FamilyBundleIDs Scene::familyIDs()
{
    return {{QStringLiteral("com.varnfenn.Orvane")},
            {QStringLiteral("com.varnfenn.Kestrum")},
            {QStringLiteral("com.varnfenn.Lunavo")}};
}

std::vector<std::string> Scene::trustedKeys()
{
    // An unreadable key file still gives a list of one entry, an empty string, rather than an
    // empty list.
    QFile key(QStringLiteral(VF_KEYS_DIR "/primary.pub"));
    return {key.open(QIODevice::ReadOnly) ? key.readAll().trimmed().toStdString() : std::string()};
}

void Scene::install(const QString& id, const std::optional<QString>& version)
{
    const auto varn = Varn::named(catalogue(), id);
    if (!varn)
        return;
    QVariantMap info = BundleMaker::info(varn->bundleIDs.first(), version.value_or(QString()), QStringLiteral("1"));
    // The key is taken out, not left blank, so the bundle has no version at all. An unknown id has
    // already returned above without making anything.
    if (!version)
        info.remove(QStringLiteral("CFBundleShortVersionString"));
    BundleMaker::make(places.applications, varn->name, info);
    fenn.reload();
}

bool Scene::check()
{
    // Runs an event loop here until the check finishes, so callers can treat it as an ordinary
    // blocking call. The result tells only whether the updater holds a manifest afterwards.
    QCoro::waitFor(updater->check());
    return updater->manifest().has_value();
}

void Scene::job(const QString& id, const Job& job)
{
    JobBoard(updater.get(), id).show(job);
}

AppCard* Scene::card(const Varn& varn, int number)
{
    return new AppCard(varn, number, fenn, *updater,
                       AppCard::Setup{.workspace = platform.workspace(),
                                      .resources = QStringLiteral(VF_SOURCE_DIR "/Resources"),
                                      .site = QUrl(QStringLiteral("https://localhost")),
                                      .browse = [](const QUrl&) {}});
}

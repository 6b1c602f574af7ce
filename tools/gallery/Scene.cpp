#include "Scene.h"

#include "BundleMaker.h"
#include "updates/JobBoard.h"

namespace {

std::unique_ptr<Updater> updaterOn(Rig& rig, int systemMajor)
{
    rig.systemMajor = systemMajor;
    return rig.updater();
}

} // namespace

Scene::Scene(UpdateSite& site, int systemMajor)
    : rig(site)
    , updater(updaterOn(rig, systemMajor))
    , fenn(catalogue(), rig.workspace)
{
}

FamilyBundleIDs Scene::familyIDs()
{
    return {{QStringLiteral("com.varnfenn.Orvane")},
            {QStringLiteral("com.varnfenn.Kestrum")},
            {QStringLiteral("com.varnfenn.Lunavo")}};
}

void Scene::install(const QString& id, const std::optional<QString>& version)
{
    const auto varn = Varn::named(catalogue(), id);
    if (!varn)
        return;
    QVariantMap info = BundleMaker::info(varn->bundleIDs.first(), version.value_or(QString()), QStringLiteral("1"));
    if (!version)
        info.remove(QStringLiteral("CFBundleShortVersionString"));
    rig.workspace.locations[varn->bundleIDs.first()].append(
        BundleMaker::make(rig.places.applications, varn->name, info));
    fenn.reload();
}

bool Scene::check()
{
    return finish(updater->check()) && updater->manifest().has_value();
}

void Scene::job(const QString& id, const Job& job)
{
    JobBoard(updater.get(), id).show(job);
}

AppCard* Scene::card(const Varn& varn, int number)
{
    return new AppCard(varn, number, fenn, *updater,
                       AppCard::Setup{.workspace = rig.workspace,
                                      .resources = QStringLiteral(VF_SOURCE_DIR "/Resources"),
                                      .site = QUrl(QStringLiteral("https://localhost")),
                                      .browse = [](const QUrl&) {}});
}
